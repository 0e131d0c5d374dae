// Kelvane: plays the presentation in ./data, locked to its soundtrack.
#include "CommandLine.h"
#include "NewShow.h"
#include "PlayerLog.h"
#include "PluginSearch.h"
#include "RunCheck.h"
#include "RunDemo.h"
#include "SetupDialog.h"
#include "../../tools/common/OptionErrors.h"
#include "../../tools/common/StandardOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvane;

namespace
{

// -C: the show's directory becomes the working directory, so that "./data"
// and its track files are its own. A relative capture path keeps meaning what it
// meant where the player was started.
bool EnterRunDirectory(PlayerOptions &options)
{
    if (options.directory.empty())
        return true;
    struct stat info;
    const bool found = stat(options.directory.c_str(), &info) == 0;
    if (!found || !S_ISDIR(info.st_mode))
    {
        Log(morv::Severity::Error) << "cannot run in \"" << options.directory
                                   << "\": " << (found ? "not a directory" : std::strerror(errno));
        return false;
    }
    const std::string data = options.directory + "/data";
    if (stat(data.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        Log(morv::Severity::Error) << "\"" << options.directory << "\" is not a show (it has no data/)";
        return false;
    }
    for (std::string *path : {&options.capturePath, &options.join})
    {
        if (path->empty() || path->front() == '/')
            continue;
        char here[4096];
        if (getcwd(here, sizeof(here)) == nullptr)
        {
            Log(morv::Severity::Error) << "cannot resolve \"" << *path << "\": " << std::strerror(errno);
            return false;
        }
        *path = std::string(here) + "/" + *path;
    }
    if (chdir(options.directory.c_str()) != 0)
    {
        Log(morv::Severity::Error) << "cannot run in \"" << options.directory << "\": " << std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

namespace
{

int Main(int argc, char **argv)
{
    PlayerOptions options;
    std::string error;
    if (!ParseCommandLine(argc, argv, options, error))
    {
        return UsageError("Kelvane", error);
    }
    // Before anything speaks; the engine and the plug-ins read it too.
    if (options.quiet)
        setenv("MORV_QUIET", "1", 1);
    if (options.help)
    {
        std::cout << UsageText("Kelvane");
        return 0;
    }
    if (options.version)
    {
        std::cout << VersionText("Kelvane");
        return 0;
    }
    if (!options.newShow.empty())
        return CreateNewShow(options.newShow, options.selfContained, options.showTemplate);
    char started[4096];
    if (getcwd(started, sizeof(started)) == nullptr)
        started[0] = '\0';
    if (!EnterRunDirectory(options))
        return 1;
    // --check names a show's plug-ins instead of running them.
    options.pluginDirectories = PluginDirectories(started, options.loadShowPlugins && !options.check);
    if (options.check)
        return RunCheck(options);

    if (options.showDialog)
    {
#ifdef KELVANE_NO_SETUP_DIALOG
        Log(morv::Severity::Info) << "this player was built without its setup dialog: playing at " << options.width
                                  << " x " << options.height
                                  << " in a window (--width, --height and --fullscreen "
                                     "choose)";
#else
        VideoSettings settings;
        switch (ShowSetupDialog(settings))
        {
        case SetupResult::Cancel:
            return -1;
        case SetupResult::Unavailable:
            return 1;
        case SetupResult::Run:
            break;
        }
        options.width = settings.width;
        options.height = settings.height;
        options.fullscreen = settings.windowed == 0;
#endif
    }
    // The engine reads it when it loads the plug-ins.
    if (options.verbose)
        setenv("MORV_VERBOSE", "1", 1);
    // Loaders refuse what would not fit; whatever else runs out of memory ends
    // the run with a line instead of an abort.
    try
    {
        return RunDemo(options);
    }
    catch (const std::bad_alloc &)
    {
        Log(morv::Severity::Error) << "out of memory; stopped";
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return FinishStandardOutput("Kelvane", Main(argc, argv));
}
