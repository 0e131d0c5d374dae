// Plug-in libraries for the plug-in manager's tests. Each records its load,
// unload and the deletion of its manifest. Variants:
//   TEST_PLUGIN_ID set: that id and TEST_PLUGIN_DESCRIPTION;
//   otherwise the id is "/probe/" followed by the library's own file name;
//   TEST_PLUGIN_NO_ENTRY: no Initialize at all;
//   TEST_PLUGIN_NULL_MANIFEST: Initialize returns null.

#include <dlfcn.h>

#include <string>

#include <morv/Plugin.h>

#include "Fakes.h"

namespace
{

using namespace morv;

// The file name this library was loaded from.
std::string OwnFileName()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&OwnFileName), &info) || !info.dli_fname)
        return "?";
    std::string path = info.dli_fname;
    return path.substr(path.find_last_of('/') + 1);
}

class Manifest : public IPluginManifest
{
public:
#ifdef TEST_PLUGIN_ID
    Manifest() : id_(TEST_PLUGIN_ID), description_(TEST_PLUGIN_DESCRIPTION) {}
#else
    Manifest() : id_("/probe/" + OwnFileName()), description_("probe") {}
#endif
    ~Manifest() override
    {
        fakes::Record("manifest.delete " + id_ + " " + description_);
    }
    const char *GetId() override
    {
        return id_.c_str();
    }
    const char *GetDescription() override
    {
        return description_.c_str();
    }
    int GetVersion() override
    {
        return 256;
    }
    bool IsEnabled() override
    {
        return true;
    }
    IPlugin *GetInstance() override
    {
        return nullptr;
    }

private:
    std::string id_;
    std::string description_;
};

__attribute__((constructor)) void Loaded()
{
    fakes::Record("load " + OwnFileName());
}

__attribute__((destructor)) void Unloaded()
{
    fakes::Record("unload " + OwnFileName());
}

} // namespace

#ifndef TEST_PLUGIN_NO_ENTRY
MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
#ifdef TEST_PLUGIN_NULL_MANIFEST
    return nullptr;
#else
    return new Manifest;
#endif
}
#endif
