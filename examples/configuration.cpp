// Reads a configuration file and lists its entries in the store's order, each
// with its value as configuration text. The format (sections, typed values,
// lists) is in docs/authoring.md, "The configuration format".
//
//   usage: configuration FILE
#include <morv/Configuration.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: configuration FILE\n";
        return 2;
    }
    // A directory or a missing file is said so; reading one would throw.
    std::error_code error;
    if (!std::filesystem::is_regular_file(argv[1], error))
    {
        std::cerr << "configuration: cannot read " << argv[1] << ": "
                  << (std::filesystem::exists(argv[1], error) ? "not a file" : "no such file") << "\n";
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    // Parsing never fails: a malformed line is skipped or read as a string.
    const morv::Configuration configuration(text);

    // "" lists every key; "camera." would list one group. The order depends
    // only on the order the keys came in, so a listing is the same each run.
    for (const std::string &key : configuration.ListKeys(""))
        std::cout << key << " = " << configuration.Get(key).ToString() << "\n";
    return 0;
}
