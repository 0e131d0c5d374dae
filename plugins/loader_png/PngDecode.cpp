#include "PngDecode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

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

std::string Decimal(unsigned long long value)
{
    return std::to_string(value);
}

} // namespace

bool ReadPngSize(const unsigned char *bytes, size_t size, unsigned &width, unsigned &height)
{
    lodepng::State state;
    width = 0;
    height = 0;
    return lodepng_inspect(&width, &height, &state, bytes, size) == 0;
}

std::string PngSizeProblem(unsigned width, unsigned height, unsigned maxSide)
{
    if (maxSide != 0 && (width > maxSide || height > maxSide))
        return Decimal(width) + " x " + Decimal(height) + " pixels is larger than the graphics device's texture limit of " +
               Decimal(maxSide) + " x " + Decimal(maxSide);
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    if (pixels > kPngPixelBudget)
        return Decimal(width) + " x " + Decimal(height) + " pixels is more than the " + Decimal(kPngPixelBudget >> 20) +
               " Mi pixels (" + Decimal(kPngPixelBudget * 4 >> 20) + " MiB decoded) an image may have";
    return std::string();
}


Pixmap *DecodePng(const unsigned char *bytes, size_t size, const char *name, unsigned maxSide)
{
    if (size < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0)
        return nullptr;
    unsigned declaredWidth = 0;
    unsigned declaredHeight = 0;
    // A broken header is reported by the decoder below.
    if (ReadPngSize(bytes, size, declaredWidth, declaredHeight))
    {
        const std::string problem = PngSizeProblem(declaredWidth, declaredHeight, maxSide);
        if (!problem.empty())
        {
            std::cerr << "morvloader_png: " << name << ": " << problem << "; image not loaded\n";
            return nullptr;
        }
    }

    unsigned char *decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    const unsigned error = lodepng_decode_memory(&decoded, &width, &height, bytes, size, LCT_RGBA, 8);
    std::unique_ptr<unsigned char, FreeDeleter> pixels(decoded);
    // lodepng's code for a failed allocation.
    const unsigned kOutOfMemory = 83;
    if (error == kOutOfMemory)
        std::cerr << "morvloader_png: " << name << ": out of memory while decoding " << width << " x " << height
                  << " pixels; image not loaded\n";
    if (error != 0 || !pixels)
        return nullptr;

    try
    {
        auto pixmap = std::make_unique<Pixmap>();
        pixmap->Allocate(4, EPixmapFormat::UInt8, width, height);
        pixmap->Set(pixels.get());
        return pixmap.release();
    }
    catch (const std::bad_alloc &)
    {
        std::cerr << "morvloader_png: " << name << ": out of memory for " << width << " x " << height
                  << " pixels; image not loaded\n";
        return nullptr;
    }
}

} // namespace morv
