#include "PluginSearch.h"

#include "ProgramFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace kelvane
{

namespace
{

bool IsDirectory(const fs::path &path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool SameDirectory(const fs::path &a, const fs::path &b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

// plugins/ beside the program (a run directory), else the installed one;
// with neither, the run directory's, which then names what is missing.
fs::path OwnPluginDirectory()
{
    const fs::path program = ProgramPath();
    if (program.empty())
        return "./plugins";
    const fs::path directory = program.parent_path();
    const fs::path runDirectory = directory / "plugins";
    if (IsDirectory(runDirectory))
        return runDirectory;
    const std::string installed = InstalledModuleDirectory();
    if (!installed.empty())
    {
        const fs::path candidate = (directory / installed / "plugins").lexically_normal();
        if (IsDirectory(candidate))
            return candidate;
    }
    return runDirectory;
}

// The same test as the plug-in manager's: the platform's suffix, no "_d" before it.
bool IsPluginName(const std::string &name)
{
    const std::string suffix = ".so";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           name.find("_d" + suffix) == std::string::npos;
}

} // namespace

std::vector<std::string> PluginDirectories(const std::string &startDirectory, bool withShowPlugins)
{
    std::vector<std::string> directories;
    const fs::path own = OwnPluginDirectory();
    // In the run-directory layout the player's folder is the show's.
    const bool ownIsShows = own.filename() == "plugins" && SameDirectory(own.parent_path(), ".");
    directories.push_back(ownIsShows ? std::string("./plugins") : own.string());

    if (const char *path = std::getenv("MORV_PLUGIN_PATH"))
    {
        const std::string list = path;
        size_t start = 0;
        while (start <= list.size())
        {
            size_t colon = list.find(':', start);
            if (colon == std::string::npos)
                colon = list.size();
            // An empty entry would mean the current directory, which is the show's.
            const fs::path entry = list.substr(start, colon - start);
            if (!entry.empty())
                directories.push_back((entry.is_absolute() ? entry : fs::path(startDirectory) / entry).string());
            start = colon + 1;
        }
    }
    if (withShowPlugins && !ownIsShows)
        directories.push_back("./plugins");
    return directories;
}

std::vector<std::string> ShowPluginFiles()
{
    std::vector<std::string> files;
    const fs::path own = OwnPluginDirectory();
    if (!IsDirectory("plugins") || SameDirectory(own, "plugins"))
        return files;
    std::error_code error;
    for (fs::directory_iterator entry("plugins", error), end; !error && entry != end; entry.increment(error))
    {
        const std::string name = entry->path().filename().string();
        if (IsPluginName(name))
            files.push_back("plugins/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace kelvane
