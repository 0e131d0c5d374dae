#include "LoaderPNG.h"

#include <climits>
#include <memory>
#include <vector>

#include <morv/Engine.h>
#include <morv/Platform.h>

#include "PngDecode.h"

namespace morv
{

namespace
{

LoaderPNG *s_instance_ = nullptr;

// Nothing deletes a loader while the library is loaded; the library releases
// its own instance when it is unloaded, so leak checks stay quiet.
struct InstanceRelease
{
    ~InstanceRelease()
    {
        delete s_instance_;
        s_instance_ = nullptr;
    }
} s_instanceRelease_;

} // namespace

LoaderPNG::~LoaderPNG() = default;

bool LoaderPNG::CanLoad(const std::string &name) { return name.find(".png") != std::string::npos; }

void *LoaderPNG::Load(const std::string &name)
{
    if (!Engine::gFilesystem)
        return nullptr;
    std::unique_ptr<IFile> file(Engine::gFilesystem->Open(name));
    if (!file)
        return nullptr;
    const long size = file->Size();
    // ReadAll counts in unsigned bytes; no PNG worth loading comes near that.
    if (size <= 0 || static_cast<unsigned long>(size) > UINT_MAX)
        return nullptr;
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    const unsigned read = file->ReadAll(reinterpret_cast<char *>(bytes.data()), static_cast<unsigned>(size));
    file.reset();
    return DecodePng(bytes.data(), read, name.c_str());
}

void LoaderPNG::Unload(const std::string &, void *) {}

const char *LoaderPNGManifest::GetId() { return "/loader/png"; }

const char *LoaderPNGManifest::GetDescription() { return "PNG image loader"; }

int LoaderPNGManifest::GetVersion() { return 256; }

bool LoaderPNGManifest::IsEnabled() { return true; }

IPlugin *LoaderPNGManifest::GetInstance()
{
    if (!s_instance_)
        s_instance_ = new LoaderPNG;
    return s_instance_;
}

} // namespace morv

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize() { return new morv::LoaderPNGManifest; }
