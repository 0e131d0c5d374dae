#pragma once

#include <morv/Export.h>
#include <map>
#include <string>
#include <vector>

#include <morv/Plugin.h>

namespace morv
{

struct PluginRecord;

// Registry of the plug-in libraries of a directory, by manifest id. Owns every
// manifest and keeps every registered library loaded until it is destroyed.
class MORV_API PluginManager
{
public:
    // An empty registry.
    PluginManager();
    // Deletes each manifest, then unloads its library.
    ~PluginManager();
    PluginManager(const PluginManager &) = delete;
    PluginManager &operator=(const PluginManager &) = delete;

    // Registers every entry of the directory whose name ends in the platform's
    // library suffix (".so") and is no debug build ("_d.so"); a directory that
    // cannot be listed registers nothing.
    void RegisterAll(const std::string &directory);
    // Loads the library, calls its Initialize and stores the manifest under its
    // id, replacing an earlier one with that id. A path that is no regular file
    // (a FIFO, a directory) is skipped and a library that does not load is
    // named in the log, and so is one whose Initialize returns null;
    // that one and one without Initialize are unloaded again and not
    // registered. With the environment variable MORV_VERBOSE set (not "0"),
    // each path is logged before it is loaded.
    void Register(const std::string &path);
    // The manifest with exactly this id, owned by the manager; null when absent.
    IPluginManifest *Get(const std::string &id) const;
    // Every manifest whose id starts with the prefix (all for an empty prefix),
    // in id order; owned by the manager.
    std::vector<IPluginManifest *> Find(const std::string &prefix) const;

private:
    std::map<std::string, PluginRecord *> plugins_;
    // Records that a later registration with the same id replaced; released
    // with the others, so their libraries stay loaded as long as those.
    std::vector<PluginRecord *> replaced_;
};

} // namespace morv
