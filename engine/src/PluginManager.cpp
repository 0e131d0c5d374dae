#include <morv/PluginManager.h>

#include <morv/FileAccess.h>
#include <morv/Log.h>

#include "SharedLibrary.h"

namespace morv
{

struct PluginRecord
{
    void *module;
    IPluginManifest *manifest;
};

namespace
{

// Libraries end in the platform's suffix; the marker "_d" before it flags a
// debug build, which is never loaded.
bool IsPluginName(const std::string &name)
{
    const std::string suffix = os::kLibrarySuffix;
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    return name.find("_d" + suffix) == std::string::npos;
}

void Release(PluginRecord *record)
{
    // The manifest's code lives in the library: delete it first.
    delete record->manifest;
    os::CloseLibrary(record->module);
    delete record;
}

} // namespace

PluginManager::PluginManager() = default;

PluginManager::~PluginManager()
{
    for (auto &entry : plugins_)
        Release(entry.second);
    plugins_.clear();
    for (PluginRecord *record : replaced_)
        Release(record);
    replaced_.clear();
}

void PluginManager::RegisterAll(const std::string &directory)
{
    std::vector<std::string> names;
    if (!os::ListDirectory(directory, names))
        return;
    for (const std::string &name : names)
    {
        if (IsPluginName(name))
            Register(directory + "/" + name);
    }
}

void PluginManager::Register(const std::string &path)
{
    // Loading a FIFO would wait for a writer forever; a device or directory cannot be a library.
    const std::string kind = NonRegularKind(path);
    if (!kind.empty())
    {
        LogLine(Severity::Warning, "morv")
            << "skipped plug-in " << path << ": it is " << kind << ", not a regular file";
        return;
    }
    // Debug lines (MORV_VERBOSE) name each library before it is loaded, so a
    // plug-in that crashes while loading is known by its name.
    LogLine(Severity::Debug, "morv") << "loading plug-in " << path;
    std::string error;
    void *module = os::OpenLibrary(path, error);
    if (!module)
    {
        LogLine(Severity::Error, "morv") << "cannot load plug-in " << path << ": " << error;
        return;
    }
    auto initialize = reinterpret_cast<PluginEntryPoint>(os::FindSymbol(module, "Initialize"));
    if (!initialize)
    {
        LogLine(Severity::Error, "morv") << path << " exports no Initialize; not a plug-in";
        os::CloseLibrary(module);
        return;
    }
    LogLine(Severity::Debug, "morv") << "calling Initialize of " << path;
    IPluginManifest *manifest = initialize();
    if (!manifest)
    {
        LogLine(Severity::Error, "morv") << path << ": Initialize returned no manifest; plug-in not registered";
        os::CloseLibrary(module);
        return;
    }
    const char *id = manifest->GetId();
    LogLine(Severity::Debug, "morv") << path << " registered as \"" << (id ? id : "") << "\"";
    auto *record = new PluginRecord{module, manifest};
    auto inserted = plugins_.emplace(id ? id : "", record);
    if (!inserted.second)
    {
        // Whatever already reached the earlier manifest keeps working until we are destroyed.
        replaced_.push_back(inserted.first->second);
        inserted.first->second = record;
    }
}

IPluginManifest *PluginManager::Get(const std::string &id) const
{
    auto found = plugins_.find(id);
    return found == plugins_.end() ? nullptr : found->second->manifest;
}

std::vector<IPluginManifest *> PluginManager::Find(const std::string &prefix) const
{
    std::vector<IPluginManifest *> result;
    for (const auto &entry : plugins_)
    {
        if (entry.first.compare(0, prefix.size(), prefix) == 0 && entry.first.size() >= prefix.size())
            result.push_back(entry.second->manifest);
    }
    return result;
}

} // namespace morv
