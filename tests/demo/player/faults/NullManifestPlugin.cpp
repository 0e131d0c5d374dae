// A library that exports Initialize, as a plug-in does, but returns no manifest.
#include <morv/Plugin.h>

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return nullptr;
}
