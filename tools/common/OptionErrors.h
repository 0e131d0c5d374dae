#pragma once

#include <getopt.h>

#include <cstring>
#include <iostream>
#include <string>

#include <morv/Log.h>

// What every program of this project says about a wrong command line, so that
// the player and the tools word it alike.

// The long name of the option whose getopt_long code is code ("" when it has
// none). Abbreviations given on the command line are named in full.
inline std::string LongOptionName(const option *options, int code)
{
    for (const option *entry = options; entry != nullptr && entry->name != nullptr; ++entry)
    {
        if (entry->flag == nullptr && entry->val == code)
            return entry->name;
    }
    return "";
}

// The option as its message names it: "'--width'" or "'-C'".
inline std::string QuotedOptionName(const char *given, int code, const option *options)
{
    const std::string longName = LongOptionName(options, code);
    if (std::strncmp(given, "--", 2) == 0 || code >= 256)
    {
        const std::string text = given;
        return "'--" + (longName.empty() ? text.substr(2, text.find('=') - 2) : longName) + "'";
    }
    return std::string("'-") + static_cast<char>(code) + "'";
}

// The reason getopt_long gave '?' for argv[optind - 1] (given): a value given
// to a long option that takes none, an unknown short option, or an unknown or
// ambiguous long one.
inline std::string UnusableOptionReason(const char *given, int optopt, const option *options)
{
    if (optopt != 0 && std::strncmp(given, "--", 2) == 0)
        return "option " + QuotedOptionName(given, optopt, options) + " takes no value";
    if (optopt != 0)
        return std::string("unknown option '-") + static_cast<char>(optopt) + "'";
    // getopt_long takes any unique abbreviation: one that fits several
    // options is named with them.
    const std::string text = given;
    if (text.compare(0, 2, "--") == 0)
    {
        const std::string name = text.substr(2, text.find('=') - 2);
        std::string candidates;
        int count = 0;
        for (const option *entry = options; entry != nullptr && entry->name != nullptr; ++entry)
        {
            if (!name.empty() && std::strncmp(entry->name, name.c_str(), name.size()) == 0)
            {
                candidates += (count++ == 0 ? " (" : ", ") + std::string("--") + entry->name;
            }
        }
        if (count > 1)
            return "ambiguous option '--" + name + "'" + candidates + ")";
    }
    return "unknown option '" + text.substr(0, text.find('=')) + "'";
}

// The reason getopt_long gave ':' for argv[optind - 1] (given): the option
// needs a value and none followed it.
inline std::string MissingValueReason(const char *given, int optopt, const option *options)
{
    return "option " + QuotedOptionName(given, optopt, options) + " requires a value";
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
