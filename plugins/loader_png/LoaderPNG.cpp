#include "LoaderPNG.h"

#include <climits>
#include <memory>
#include <new>
#include <vector>

#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>

#include "PngDecode.h"

namespace morv
{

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
    if (!PngHeaderAllowed(header, headerSize, name.c_str(), maxSide))
        return nullptr;

    try
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        const unsigned read = file->ReadAll(reinterpret_cast<char *>(bytes.data()), static_cast<unsigned>(size));
        file.reset();
        return DecodePng(bytes.data(), read, name.c_str(), maxSide);
    }
    catch (const std::bad_alloc &)
    {
        LogLine(Severity::Error, "morvloader_png")
            << name << ": out of memory reading its " << size << " bytes; image not loaded";
        return nullptr;
    }
}

void LoaderPNG::Unload(const std::string &, void *) {}

} // namespace morv

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize()
{
    return new morv::PluginManifest<morv::LoaderPNG>("/loader/png", "PNG image loader", 256);
}
