#include "PlatformManifest.h"

#include "Platform.h"

namespace morv
{
namespace gl44
{

const char *PlatformManifest::GetId()
{
    return "/platform/gl44-glfw";
}

const char *PlatformManifest::GetDescription()
{
    return "GLFW / GL 4.4 Platform";
}

int PlatformManifest::GetVersion()
{
    return 256;
}

bool PlatformManifest::IsEnabled()
{
    return true;
}

IPlugin *PlatformManifest::GetInstance()
{
    return Platform::Instance();
}

} // namespace gl44
} // namespace morv

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new morv::gl44::PlatformManifest;
}
