#pragma once

#include <morv/Plugin.h>

namespace morv
{
namespace gl44
{

// Describes the library as "/platform/gl44-glfw" and hands out its one platform.
class PlatformManifest : public IPluginManifest
{
public:
    const char *GetId() override;
    const char *GetDescription() override;
    int GetVersion() override;
    bool IsEnabled() override;
    // The library's platform, created on the first call and never freed here.
    IPlugin *GetInstance() override;
};

} // namespace gl44
} // namespace morv
