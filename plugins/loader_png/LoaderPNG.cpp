#include "LoaderPNG.h"

#include <climits>
#include <iostream>
#include <memory>
#include <new>
#include <vector>

#include <morv/Engine.h>
#include <morv/Gpu.h>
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
    const unsigned maxSide = Engine::gGraphicsDevice ? Engine::gGraphicsDevice->MaxTextureSize() : 0;

    // The header alone tells the image's size: refuse a huge one before
    // reading, let alone decoding, the rest.
    unsigned char header[64];
    const unsigned headerSize = file->ReadAll(reinterpret_cast<char *>(header), sizeof(header));
    unsigned width = 0;
    unsigned height = 0;
    if (ReadPngSize(header, headerSize, width, height))
    {
        const std::string problem = PngSizeProblem(width, height, maxSide);
        if (!problem.empty())
        {
            std::cerr << "morvloader_png: " << name << ": " << problem << "; image not loaded\n";
            return nullptr;
        }
    }

    try
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        const unsigned read = file->ReadAll(reinterpret_cast<char *>(bytes.data()), static_cast<unsigned>(size));
        file.reset();
        return DecodePng(bytes.data(), read, name.c_str(), maxSide);
    }
    catch (const std::bad_alloc &)
    {
        std::cerr << "morvloader_png: " << name << ": out of memory reading its " << size
                  << " bytes; image not loaded\n";
        return nullptr;
    }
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
