#include <morv/Plugin.h>

#include "Platform.h"

// "/platform/gl44-glfw": the library's one platform, which the engine deletes.
MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new morv::PluginManifest<morv::gl44::Platform, &morv::gl44::Platform::Instance>(
        "/platform/gl44-glfw", "GLFW / GL 4.4 Platform", 256);
}
