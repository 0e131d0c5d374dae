/*
 * Builds PNG fixtures with lodepng and lets tests damage them precisely. EncodePng writes raw
 * samples in exactly the requested colour type and bit depth. FindChunk walks the chunk list to
 * locate a chunk by type. After a test edits a chunk's bytes, FixChunkCrc recomputes that chunk's
 * CRC, so only the intended defect remains.
 */
#include "PngFixtures.h"

#include <cstring>

#include <gtest/gtest.h>

std::string EncodePng(const PngImage &image)
{
    lodepng::State state;
    // Turning off auto_convert stops lodepng from choosing a smaller colour type or depth for the
    // file.
    state.encoder.auto_convert = 0;
    // The raw input and the file are given the same mode, so the samples go into the file without
    // conversion.
    for (LodePNGColorMode *mode : {&state.info_raw, &state.info_png.color})
    {
        mode->colortype = image.colorType;
        mode->bitdepth = image.bitDepth;
        // Palette bytes are read in RGBA groups of four. An incomplete trailing group is ignored.
        for (size_t i = 0; i + 3 < image.palette.size(); i += 4)
            lodepng_palette_add(mode, image.palette[i], image.palette[i + 1], image.palette[i + 2],
                                image.palette[i + 3]);
        mode->key_defined = image.keyed;
        mode->key_r = image.keyR;
        mode->key_g = image.keyG;
        mode->key_b = image.keyB;
    }
    std::vector<unsigned char> png;
    unsigned error = lodepng::encode(png, image.raw.data(), image.width, image.height, state);
    EXPECT_EQ(error, 0u) << lodepng_error_text(error);
    // On failure the EXPECT above has already failed the test. Callers then see an empty string.
    if (error)
        return {};
    return std::string(png.begin(), png.end());
}

void FixChunkCrc(std::string &png, size_t offset)
{
    lodepng_chunk_generate_crc(reinterpret_cast<unsigned char *>(&png[offset]));
}

size_t FindChunk(const std::string &png, const char *type)
{
    // Skips the 8-byte PNG signature to reach the first chunk.
    size_t offset = 8;
    // Every chunk has at least 12 bytes: length, type and CRC. A chunk that cannot fit ends the
    // search.
    while (offset + 12 <= png.size())
    {
        auto *chunk = reinterpret_cast<const unsigned char *>(png.data() + offset);
        if (std::memcmp(chunk + 4, type, 4) == 0)
            return offset;
        // The length field counts only the data, so the next chunk starts 12 + length bytes on.
        offset += 12 + lodepng_chunk_length(chunk);
    }
    return std::string::npos;
}
