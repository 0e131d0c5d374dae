// morvconf: shows what the engine reads from a configuration file; see
// kHelp below (morvconf --help).
#include <morv/Configuration.h>

#include <morv/FileAccess.h>
#include <morv/Log.h>

#include "scene/DataText.h"
#include "../common/InputFile.h"
#include "../common/OptionErrors.h"
#include "../common/StandardOutput.h"
#include "../common/Version.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>

namespace
{

// Gives the word the keys command prints in its third column for a value's type; any type not
// listed here, such as one the store holds for an unset key, prints as "undefined".
const char *TypeName(morv::TypedValue::Type type)
{
    switch (type)
    {
    case morv::TypedValue::Bool:
        return "bool";
    case morv::TypedValue::Int:
        return "int";
    case morv::TypedValue::UInt:
        return "uint";
    case morv::TypedValue::Float:
        return "float";
    case morv::TypedValue::Vec2:
        return "vec2";
    case morv::TypedValue::Vec3:
        return "vec3";
    case morv::TypedValue::Vec4:
        return "vec4";
    case morv::TypedValue::String:
        return "string";
    default:
        return "undefined";
    }
}

// Printed whole by -h and --help. The exit statuses listed here are the ones Main, ReadFile and
// FinishStandardOutput actually return.
const char kHelp[] = "Usage: morvconf COMMAND FILE [PREFIX]\n"
                     "Shows what the engine reads from a configuration file.\n"
                     "\n"
                     "Commands:\n"
                     "  dump FILE            print the parsed store as configuration text\n"
                     "  keys FILE [PREFIX]   print position, key, type and value of every key (or of\n"
                     "                       those starting with PREFIX), in store order: the order\n"
                     "                       that numbers scenes and lists\n"
                     "\n"
                     "Options:\n"
                     "  -h, --help           print this help and exit\n"
                     "  -V, --version        print the version and exit\n"
                     "  -q, --quiet          only warnings and errors on standard error\n"
                     "\n"
                     "Exit status:\n"
                     "  0  success\n"
                     "  1  the file could not be read, or the output could not be written\n"
                     "  2  the command line is wrong\n";

// The bytes the player reads for a data file, or false with one line saying
// why there are none: a FIFO or device is refused, not read without end.
bool ReadFile(const std::string &path, std::string &text)
{
    // ReadInputFile has already logged the reason on failure, so the caller only needs to return
    // status 1.
    if (!ReadInputFile("morvconf", path, text))
        return false;
    // The player refuses such a file whole; showing its keys would contradict it.
    const std::string problem = DataTextProblem(text);
    // A non-empty problem means the file is refused whole. Nothing is parsed or printed, so dump
    // and keys never show keys the player would ignore.
    if (!problem.empty())
    {
        morv::LogLine(morv::Severity::Error, "morvconf")
            << "\"" << path << "\" " << problem << "; the player reads it as empty\n";
        return false;
    }
    return true;
}

} // namespace

namespace
{

// Separate from main so that every return, including the ones for --help and --version, goes
// through FinishStandardOutput.
int Main(int argc, char **argv)
{
    const option options[] = {
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {"quiet", no_argument, nullptr, 'q'},
        {nullptr, 0, nullptr, 0},
    };
    // Stops getopt_long printing its own messages. Every wrong option then reaches the default
    // case and is worded by UnusableOptionReason, as in the other programs of this project.
    opterr = 0;
    int code;
    // The leading ':' makes a missing value come back as ':' rather than '?'. No option here takes
    // a value, so in practice only '?' reaches the default case.
    while ((code = getopt_long(argc, argv, ":hVq", options, nullptr)) != -1)
    {
        switch (code)
        {
        case 'h':
            std::cout << kHelp;
            return 0;
        case 'V':
            std::cout << VersionText("morvconf", MORV_VERSION);
            return 0;
        // Only sets the environment variable, so it must run before anything is logged. -q placed
        // after a -h or -V that has already returned has no effect.
        case 'q':
            // The log's standard-error sink reads it: warnings and errors only.
            setenv("MORV_QUIET", "1", 1);
            break;
        default:
            return UsageError("morvconf", UnusableOptionReason(argv[optind - 1], optopt, options));
        }
    }
    // Counts what is left after the options. For example, "morvconf keys a.conf scene." gives 3:
    // the command, the file and the prefix.
    const int operands = argc - optind;
    if (operands < 1)
        return UsageError("morvconf", "no command given");
    const std::string command = argv[optind];
    if (command != "dump" && command != "keys")
        return UsageError("morvconf", "unknown command \"" + command + "\"");
    // dump takes exactly FILE; keys takes FILE with an optional PREFIX. An extra or missing
    // operand is a usage error with status 2.
    if ((command == "dump" && operands != 2) || (command == "keys" && (operands < 2 || operands > 3)))
        return UsageError("morvconf", command == "dump" ? "dump takes FILE" : "keys takes FILE [PREFIX]");
    const std::string path = argv[optind + 1];

    std::string text;
    if (!ReadFile(path, text))
        return 1;
    // Parsed only after ReadFile has accepted the bytes, so the store never sees a refused file.
    const morv::Configuration store(text);

    if (command == "dump")
    {
        std::cout << store.Dump();
        return 0;
    }

    // With no PREFIX the prefix is empty, which the help text says lists every key.
    const std::string prefix = operands == 3 ? argv[optind + 2] : "";
    // Counts from 0 in the order ListKeys returns, which is the store order the help text says
    // numbers scenes and lists.
    unsigned int position = 0;
    for (const std::string &key : store.ListKeys(prefix))
    {
        morv::TypedValue value = store.Get(key);
        // Tab-separated columns: position, key, type word, value text. One line per key.
        std::cout << position++ << '\t' << key << '\t' << TypeName(value.GetType()) << '\t' << value.ToString() << '\n';
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A status of 0 from Main becomes 1 if anything written to standard output failed, so a failed
    // write is never reported as success.
    return FinishStandardOutput("morvconf", Main(argc, argv));
}
