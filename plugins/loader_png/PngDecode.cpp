#include "PngDecode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include <lodepng.h>

namespace morv
{

namespace
{

const unsigned char kSignature[4] = {137, 'P', 'N', 'G'};

struct FreeDeleter
{
    void operator()(unsigned char *bytes) const { std::free(bytes); }
};

// A pixmap's buffer size is 32 bits; reading the header first keeps lodepng
// from allocating the pixels of an image that could never be held.
bool FitsInPixmap(const unsigned char *bytes, size_t size, const char *name)
{
    lodepng::State state;
    unsigned width = 0;
    unsigned height = 0;
    if (lodepng_inspect(&width, &height, &state, bytes, size) != 0)
        return true; // The decoder reports the broken header itself.
    if (uint64_t(width) * height * 4 <= UINT32_MAX)
        return true;
    std::cerr << "morvloader_png: " << name << ": " << width << " x " << height
              << " pixels is too large (at most 4 GiB of RGBA pixels); image not loaded\n";
    return false;
}

} // namespace

Pixmap *DecodePng(const unsigned char *bytes, size_t size, const char *name)
{
    if (size < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0)
        return nullptr;
    if (!FitsInPixmap(bytes, size, name))
        return nullptr;

    unsigned char *decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    const unsigned error = lodepng_decode_memory(&decoded, &width, &height, bytes, size, LCT_RGBA, 8);
    std::unique_ptr<unsigned char, FreeDeleter> pixels(decoded);
    if (error != 0 || !pixels)
        return nullptr;

    auto pixmap = std::make_unique<Pixmap>();
    pixmap->Allocate(4, EPixmapFormat::UInt8, width, height);
    pixmap->Set(pixels.get());
    return pixmap.release();
}

} // namespace morv
