#pragma once

#include <cstring>
#include <string>

// The reason getopt_long gave '?' for argv[optind - 1]: a value given to a long
// option that takes none, an unknown short option, or an unknown long one.
inline std::string UnusableOptionReason(const char *given, int optopt)
{
    if (optopt != 0 && std::strncmp(given, "--", 2) == 0)
    {
        const std::string text = given;
        return "option '" + text.substr(0, text.find('=')) + "' takes no value";
    }
    if (optopt != 0)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    return std::string("unknown option '") + given + "'";
}
