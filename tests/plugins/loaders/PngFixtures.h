#pragma once

#include <string>
#include <utility>
#include <vector>

#include <lodepng.h>

// PNG files made in the test with lodepng's encoder, in exactly the colour type
// and bit depth asked for.
struct PngImage
{
    PngImage() = default;
    PngImage(unsigned w, unsigned h, LodePNGColorType type, unsigned depth, std::vector<unsigned char> samples)
        : width(w), height(h), colorType(type), bitDepth(depth), raw(std::move(samples))
    {}

    unsigned width = 0;
    unsigned height = 0;
    LodePNGColorType colorType = LCT_RGBA;
    unsigned bitDepth = 8;
    // Rows of raw samples as the PNG stores them: big-endian 16-bit samples,
    // sub-byte samples packed from the high bit.
    std::vector<unsigned char> raw;
    // RGBA entries, for LCT_PALETTE.
    std::vector<unsigned char> palette;
    // A colour key (transparent grey or RGB value), when keyed is set.
    bool keyed = false;
    unsigned keyR = 0, keyG = 0, keyB = 0;
};

// The encoded file; fails the test and returns empty when lodepng refuses.
std::string EncodePng(const PngImage &image);

// Sets the CRC of the chunk that starts at offset (its length field) to match its data.
void FixChunkCrc(std::string &png, size_t offset);

// Offset of the first chunk of that type, or std::string::npos.
size_t FindChunk(const std::string &png, const char *type);
