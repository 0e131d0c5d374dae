// morvconf: shows what the engine reads from a configuration file.
//   morvconf dump FILE            the parsed store as configuration text
//   morvconf keys FILE [PREFIX]   position, key, type and value of every key
//                                 (or those starting with PREFIX), in store order
#include <morv/Configuration.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <iostream>

namespace
{

const char *TypeName(morv::TypedValue::Type type)
{
    switch (type)
    {
    case morv::TypedValue::Bool: return "bool";
    case morv::TypedValue::Int: return "int";
    case morv::TypedValue::UInt: return "uint";
    case morv::TypedValue::Float: return "float";
    case morv::TypedValue::Vec2: return "vec2";
    case morv::TypedValue::Vec3: return "vec3";
    case morv::TypedValue::Vec4: return "vec4";
    case morv::TypedValue::String: return "string";
    default: return "undefined";
    }
}

int Usage()
{
    std::cerr << "usage: morvconf dump FILE\n"
                 "       morvconf keys FILE [PREFIX]\n";
    return 2;
}

bool ReadFile(const std::string &path, std::string &text)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        std::cerr << "morvconf: cannot open \"" << path << "\": " << std::strerror(errno) << "\n";
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
    {
        std::cerr << "morvconf: cannot read \"" << path << "\": " << std::strerror(error) << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (!((command == "dump" && argc == 3) || (command == "keys" && argc <= 4)))
        return Usage();

    std::string text;
    if (!ReadFile(argv[2], text))
        return 1;
    const morv::Configuration store(text);

    if (command == "dump")
    {
        std::cout << store.Dump();
        return 0;
    }

    const std::string prefix = argc == 4 ? argv[3] : "";
    unsigned int position = 0;
    for (const std::string &key : store.ListKeys(prefix))
    {
        morv::TypedValue value = store.Get(key);
        std::cout << position++ << '\t' << key << '\t' << TypeName(value.GetType()) << '\t' << value.ToString() << '\n';
    }
    return 0;
}
