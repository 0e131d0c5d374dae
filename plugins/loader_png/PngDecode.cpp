/*
 * Checks and decodes PNG images with lodepng. ReadPngSize reads only the header's width and
 * height. PngSizeProblem measures a size against the device's texture limit and kPngPixelBudget
 * and turns a refusal into a message. PngHeaderAllowed joins the two and logs that refusal.
 * DecodePng runs the same check, decodes to 8-bit RGBA and puts the pixels in a new Pixmap. The
 * loader calls PngHeaderAllowed on a file's first bytes before reading the rest, and DecodePng
 * checks the whole file again.
 */
#include "PngDecode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <lodepng.h>

#include <morv/Log.h>

namespace morv
{

namespace
{

const unsigned char kSignature[4] = {137, 'P', 'N', 'G'};

// Holds lodepng's output buffer so that it is freed with free on every return path, including the
// one through the bad_alloc handler.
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
    // A state with default settings; lodepng_inspect reads only the signature and the header
    // chunk, so the first few dozen bytes of a file suffice.
    lodepng::State state;
    width = 0;
    height = 0;
    return lodepng_inspect(&width, &height, &state, bytes, size) == 0;
}

std::string PngSizeProblem(unsigned width, unsigned height, unsigned maxSide)
{
    // maxSide 0 means the limit is unknown, so only the pixel budget applies.
    if (maxSide != 0 && (width > maxSide || height > maxSide))
        return Decimal(width) + " x " + Decimal(height) +
               " pixels is larger than the graphics device's texture limit of " + Decimal(maxSide) + " x " +
               Decimal(maxSide);
    // Widened before multiplying, since 65536 x 65536 overflows unsigned. For example, 8192 x 8192
    // is exactly 64 Mi and passes, but 8193 x 8192 exceeds kPngPixelBudget; the message then
    // states 64 Mi pixels and 256 MiB.
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    if (pixels > kPngPixelBudget)
        return Decimal(width) + " x " + Decimal(height) + " pixels is more than the " + Decimal(kPngPixelBudget >> 20) +
               " Mi pixels (" + Decimal(kPngPixelBudget * 4 >> 20) + " MiB decoded) an image may have";
    return std::string();
}

bool PngHeaderAllowed(const unsigned char *bytes, size_t size, const char *name, unsigned maxSide)
{
    unsigned width = 0;
    unsigned height = 0;
    // Without a readable header there is no size to judge, so the bytes pass and lodepng's decode
    // fails on them later.
    if (!ReadPngSize(bytes, size, width, height))
        return true;
    const std::string problem = PngSizeProblem(width, height, maxSide);
    if (problem.empty())
        return true;
    LogLine(Severity::Error, "morvloader_png") << name << ": " << problem << "; image not loaded";
    return false;
}

Pixmap *DecodePng(const unsigned char *bytes, size_t size, const char *name, unsigned maxSide)
{
    // Checked first so that bytes without the signature return null without any log line.
    if (size < sizeof(kSignature) || std::memcmp(bytes, kSignature, sizeof(kSignature)) != 0)
        return nullptr;
    // A broken header is reported by the decoder below.
    if (!PngHeaderAllowed(bytes, size, name, maxSide))
        return nullptr;

    unsigned char *decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    // Asks for 8-bit RGBA whatever the file's colour type and bit depth, matching the 4-channel
    // UInt8 pixmap built below.
    const unsigned error = lodepng_decode_memory(&decoded, &width, &height, bytes, size, LCT_RGBA, 8);
    std::unique_ptr<unsigned char, FreeDeleter> pixels(decoded);
    // lodepng's code for a failed allocation.
    const unsigned kOutOfMemory = 83;
    if (error == kOutOfMemory)
        LogLine(Severity::Error, "morvloader_png")
            << name << ": out of memory while decoding " << width << " x " << height << " pixels; image not loaded";
    // Any other decode error returns null without a log line.
    if (error != 0 || !pixels)
        return nullptr;

    try
    {
        auto pixmap = std::make_unique<Pixmap>();
        // Four UInt8 channels match lodepng's LCT_RGBA at 8 bits, so the buffer holds width *
        // height * 4 bytes.
        pixmap->Allocate(4, EPixmapFormat::UInt8, width, height);
        pixmap->Set(pixels.get());
        // Ownership passes to the caller only once the pixmap is filled; if Allocate or Set
        // throws, unique_ptr deletes it.
        return pixmap.release();
    }
    catch (const std::bad_alloc &)
    {
        LogLine(Severity::Error, "morvloader_png")
            << name << ": out of memory for " << width << " x " << height << " pixels; image not loaded";
        return nullptr;
    }
}

} // namespace morv
