// Reads a configuration file and lists its entries in the store's order, each
// with its value as configuration text.
//
//   usage: configuration FILE
#include <morv/Configuration.h>

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: configuration FILE\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::stringstream text;
    if (!(file && text << file.rdbuf()))
    {
        std::cerr << "configuration: cannot read " << argv[1] << "\n";
        return 1;
    }

    // Parsing never fails: a malformed line is skipped or read as a string.
    const morv::Configuration configuration(text.str());

    // "" lists every key; "camera." would list one group. The order depends
    // only on the order the keys came in, so a listing is the same each run.
    for (const std::string &key : configuration.ListKeys(""))
        std::cout << key << " = " << configuration.Get(key).ToString() << "\n";
    return 0;
}
