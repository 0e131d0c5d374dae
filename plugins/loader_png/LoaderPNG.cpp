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

// By the name's last extension: "star.glsl.png" is an image, "sky.png.bak" none.
bool LoaderPNG::CanLoad(const std::string &name)
{
    const std::string extension = ".png";
    return name.size() > extension.size() &&
           name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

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
    // Nor is a file read that is far larger than its pixels could make it
    // (16-bit RGBA stored uncompressed, twice over, and room for other chunks).
    unsigned width = 0;
    unsigned height = 0;
    if (ReadPngSize(header, headerSize, width, height))
    {
        const unsigned long long most = 2ull * 8 * width * height + (16ull << 20);
        if (static_cast<unsigned long long>(size) > most)
        {
            LogLine(Severity::Error, "morvloader_png")
                << name << ": " << size << " bytes is more than a " << width << " x " << height
                << " image can take (at most " << most << "); image not loaded";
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
