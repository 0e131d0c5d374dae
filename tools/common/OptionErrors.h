#pragma once

#include <cstring>
#include <iostream>
#include <string>

#include <morv/Log.h>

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

// Reports a wrong command line: the reason as the program's error, then the
// pointer to its help. Returns 2, the exit status for a wrong command line.
inline int UsageError(const char *program, const std::string &reason)
{
    morv::LogLine(morv::Severity::Error, program) << reason;
    // Not a diagnostic but the usage text every command-line tool prints.
    std::cerr << "Try '" << program << " --help' for more information.\n";
    return 2;
}
