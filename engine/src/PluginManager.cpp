#include <morv/PluginManager.h>

#include <iostream>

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
    std::string error;
    void *module = os::OpenLibrary(path, error);
    if (!module)
    {
        std::cerr << "morv: cannot load plug-in " << path << ": " << error << "\n";
        return;
    }
    auto initialize = reinterpret_cast<PluginEntryPoint>(os::FindSymbol(module, "Initialize"));
    if (!initialize)
    {
        std::cerr << "morv: " << path << " exports no Initialize; not a plug-in\n";
        os::CloseLibrary(module);
        return;
    }
    IPluginManifest *manifest = initialize();
    if (!manifest)
    {
        os::CloseLibrary(module);
        return;
    }
    const char *id = manifest->GetId();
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
