/*
 * Tests morv::DecodePng and morv::PngSizeProblem against PNG files built in memory by EncodePng,
 * and against one JPEG read from the test data. A table of colour types and bit depths checks that
 * each decoded image comes out as four-channel 8-bit RGBA with the expected bytes. Another table
 * of damaged, truncated or foreign inputs checks that each of them gives null. The size test
 * rewrites the IHDR width and height of a one-pixel file and repairs its CRC, so the logged
 * message shows the header was refused before any pixel was decoded.
 */
#include "PngDecode.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "PngFixtures.h"

namespace
{

using morv::EPixmapFormat;
using morv::Pixmap;
using Bytes = std::vector<unsigned char>;

// Wraps the raw pointer from DecodePng in a unique_ptr so each case frees its pixmap, and passes
// the string's bytes unchanged. The name is the one DecodePng puts in its log lines.
std::unique_ptr<Pixmap> Decode(const std::string &file, const char *name = "test.png")
{
    return std::unique_ptr<Pixmap>(
        morv::DecodePng(reinterpret_cast<const unsigned char *>(file.data()), file.size(), name));
}

Bytes Pixels(const Pixmap &pixmap)
{
    // Copies exactly ByteSize bytes, so EXPECT_EQ compares the whole buffer and prints both
    // vectors on a mismatch.
    auto *bytes = static_cast<const unsigned char *>(pixmap.Pixels());
    return Bytes(bytes, bytes + pixmap.ByteSize());
}

std::string ReadFile(const std::string &path)
{
    // Binary mode keeps every byte as it is. A missing file gives an empty string, which the size
    // check on the JPEG case catches.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct ColourCase
{
    // Label streamed after each expectation, so a failure names the case inside the loop.
    const char *what;
    PngImage image;
    // RGBA, top row first.
    Bytes expected;
};

// Every colour type and the bit depths that matter, with the 8-bit RGBA each must become.
std::vector<ColourCase> ColourCases()
{
    std::vector<ColourCase> cases;
    {
        ColourCase c{"grey 8", {}, {}};
        // Fields are width, height, colour type, bit depth and raw samples: here 2 x 3 pixels, one
        // byte each. Grey g becomes g, g, g, 255.
        c.image = {2, 3, LCT_GREY, 8, {0, 50, 100, 150, 200, 255}};
        c.expected = {0,   0,   0,   255, 50,  50,  50,  255, 100, 100, 100, 255,
                      150, 150, 150, 255, 200, 200, 200, 255, 255, 255, 255, 255};
        cases.push_back(c);
    }
    {
        // 16-bit samples keep their high byte.
        ColourCase c{"grey 16", {}, {}};
        // The big-endian samples 0x1234 and 0xff01 keep their high bytes 0x12 and 0xff.
        c.image = {2, 1, LCT_GREY, 16, {0x12, 0x34, 0xff, 0x01}};
        c.expected = {0x12, 0x12, 0x12, 255, 0xff, 0xff, 0xff, 255};
        cases.push_back(c);
    }
    {
        ColourCase c{"grey 1", {}, {}};
        // 0xa1 is 1010 0001 in binary. Read from the high bit, these are the eight 1-bit pixels
        // 1,0,1,0,0,0,0,1, and each becomes full black or full white.
        c.image = {8, 1, LCT_GREY, 1, {0xa1}};
        for (unsigned char bit : {1, 0, 1, 0, 0, 0, 0, 1})
        {
            const unsigned char grey = bit ? 255 : 0;
            c.expected.insert(c.expected.end(), {grey, grey, grey, 255});
        }
        cases.push_back(c);
    }
    {
        ColourCase c{"grey 8 with a colour key", {}, {}};
        c.image = {2, 1, LCT_GREY, 8, {7, 9}};
        c.image.keyed = true;
        // The key matches the second sample, 9, so that pixel gets alpha 0. The first, 7, stays
        // opaque.
        c.image.keyR = c.image.keyG = c.image.keyB = 9;
        c.expected = {7, 7, 7, 255, 9, 9, 9, 0};
        cases.push_back(c);
    }
    {
        ColourCase c{"grey and alpha 8", {}, {}};
        c.image = {2, 1, LCT_GREY_ALPHA, 8, {10, 20, 30, 40}};
        c.expected = {10, 10, 10, 20, 30, 30, 30, 40};
        cases.push_back(c);
    }
    {
        ColourCase c{"grey and alpha 16", {}, {}};
        // 0xabcd keeps 0xab as its grey, and alpha 0x8000 keeps 0x80.
        c.image = {1, 1, LCT_GREY_ALPHA, 16, {0xab, 0xcd, 0x80, 0x00}};
        c.expected = {0xab, 0xab, 0xab, 0x80};
        cases.push_back(c);
    }
    {
        ColourCase c{"palette 8 without transparency", {}, {}};
        c.image = {3, 1, LCT_PALETTE, 8, {2, 0, 1}};
        // Four bytes per entry: index 0 is (255,0,0,255), 1 is (0,255,0,255), 2 is (0,0,255,255).
        // The pixels 2, 0, 1 therefore expand to the bytes expected below.
        c.image.palette = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255};
        c.expected = {0, 0, 255, 255, 255, 0, 0, 255, 0, 255, 0, 255};
        cases.push_back(c);
    }
    {
        ColourCase c{"palette 2 with transparency", {}, {}};
        // 2-bit indices, four per byte, one byte per 4-pixel row. 0x1b is 00 01 10 11, giving
        // 0,1,2,3, and 0xe4 is 11 10 01 00, giving 3,2,1,0. This matches the index list below.
        c.image = {4, 2, LCT_PALETTE, 2, {0x1b, 0xe4}};
        c.image.palette = {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 255};
        const Bytes entries[4] = {{1, 2, 3, 0}, {4, 5, 6, 128}, {7, 8, 9, 255}, {10, 11, 12, 255}};
        for (int index : {0, 1, 2, 3, 3, 2, 1, 0})
            c.expected.insert(c.expected.end(), entries[index].begin(), entries[index].end());
        cases.push_back(c);
    }
    {
        ColourCase c{"RGB 8", {}, {}};
        c.image = {2, 1, LCT_RGB, 8, {1, 2, 3, 4, 5, 6}};
        c.expected = {1, 2, 3, 255, 4, 5, 6, 255};
        cases.push_back(c);
    }
    {
        ColourCase c{"RGB 16", {}, {}};
        // Each 16-bit sample keeps its high byte: 0x11ff gives 0x11, 0x2200 gives 0x22, 0x3380
        // gives 0x33. Alpha is 255 because RGB has none.
        c.image = {1, 1, LCT_RGB, 16, {0x11, 0xff, 0x22, 0x00, 0x33, 0x80}};
        c.expected = {0x11, 0x22, 0x33, 255};
        cases.push_back(c);
    }
    {
        ColourCase c{"RGBA 8", {}, {}};
        c.image = {1, 2, LCT_RGBA, 8, {1, 2, 3, 4, 5, 6, 7, 8}};
        c.expected = {1, 2, 3, 4, 5, 6, 7, 8};
        cases.push_back(c);
    }
    {
        ColourCase c{"RGBA 16", {}, {}};
        c.image = {1, 1, LCT_RGBA, 16, {0x10, 1, 0x20, 2, 0x30, 3, 0x40, 4}};
        c.expected = {0x10, 0x20, 0x30, 0x40};
        cases.push_back(c);
    }
    return cases;
}

TEST(PngDecode, EveryColourTypeBecomesRgba8)
{
    for (const ColourCase &c : ColourCases())
    {
        const std::string file = EncodePng(c.image);
        ASSERT_FALSE(file.empty()) << c.what;
        // The fixture really is of the colour type it claims.
        lodepng::State state;
        unsigned width = 0, height = 0;
        ASSERT_EQ(
            lodepng_inspect(&width, &height, &state, reinterpret_cast<const unsigned char *>(file.data()), file.size()),
            0u);
        ASSERT_EQ(state.info_png.color.colortype, c.image.colorType) << c.what;
        ASSERT_EQ(state.info_png.color.bitdepth, c.image.bitDepth) << c.what;

        std::unique_ptr<Pixmap> pixmap = Decode(file);
        ASSERT_NE(pixmap, nullptr) << c.what;
        EXPECT_EQ(pixmap->Width(), c.image.width) << c.what;
        EXPECT_EQ(pixmap->Height(), c.image.height) << c.what;
        EXPECT_EQ(pixmap->NumChannels(), 4u) << c.what;
        EXPECT_EQ(pixmap->Format(), EPixmapFormat::UInt8) << c.what;
        EXPECT_EQ(Pixels(*pixmap), c.expected) << c.what;
    }
}

TEST(PngDecode, TwoByThreeImageGivesATwentyFourByteBuffer)
{
    // 18 bytes of RGB input (2 x 3 x 3). The decoded RGBA buffer must be 2 x 3 x 4 = 24 bytes.
    PngImage image{2, 3, LCT_RGB, 8, Bytes(18, 9)};
    std::unique_ptr<Pixmap> pixmap = Decode(EncodePng(image));
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->ByteSize(), 24u);
}

TEST(PngDecode, AnythingButAValidPngGivesNull)
{
    // A 4 x 4 RGBA image needs 64 raw bytes.
    const std::string good = EncodePng({4, 4, LCT_RGBA, 8, Bytes(64, 0x5a)});
    ASSERT_FALSE(good.empty());
    const size_t idat = FindChunk(good, "IDAT");
    ASSERT_NE(idat, std::string::npos);

    std::string flipped = good;
    // Chunk data starts 8 bytes in, after the length and the type. Flipping the second data byte
    // leaves the IDAT CRC stale, so this case is rejected at the chunk level.
    flipped[idat + 9] = char(flipped[idat + 9] ^ 0x55);

    // The checksum of the pixel data is wrong while every chunk CRC is right.
    std::string badAdler = good;
    const size_t idatLength = lodepng_chunk_length(reinterpret_cast<const unsigned char *>(&good[idat]));
    // idat + 8 + idatLength - 1 is the last data byte of the IDAT chunk. FixChunkCrc then makes
    // its CRC match, so the damage can only be found by the zlib stream's own checks.
    badAdler[idat + 8 + idatLength - 1] = char(badAdler[idat + 8 + idatLength - 1] ^ 0x01);
    FixChunkCrc(badAdler, idat);

    std::string zeroWidth = good;
    // Bytes 16 to 19 are the IHDR width: 8 signature bytes, then 4 of length and 4 of type.
    // Clearing them and fixing the IHDR CRC at offset 8 leaves zero width as the only defect.
    std::memset(&zeroWidth[16], 0, 4);
    FixChunkCrc(zeroWidth, 8);

    // IEND is the last chunk and is 12 bytes long: a zero length, its type and its CRC. Dropping
    // those bytes leaves every other chunk intact.
    std::string noIend = good.substr(0, good.size() - 12);

    const struct
    {
        const char *what;
        std::string file;
    } cases[] = {
        {"JPEG", ReadFile(TEST_DATA_DIR "/tiny.jpg")},
        {"empty", ""},
        {"three signature bytes", "\x89PN"},
        {"signature only", good.substr(0, 8)},
        {"signature, then text", "\x89PNG\r\n\x1a\nnot an image at all"},
        {"first four bytes right, rest not", "\x89PNGabcdefghijklmnopqrstuvwxyz0123456789"},
        {"lower-case signature", "\x89png" + good.substr(4)},
        {"damaged pixel data", flipped},
        {"damaged pixel data with right CRCs", badAdler},
        {"zero width", zeroWidth},
        {"truncated", good.substr(0, good.size() / 2)},
        {"no end chunk", noIend},
    };
    // Proves the JPEG was actually read. An empty read would turn that case into a copy of the
    // "empty" case.
    ASSERT_GT(cases[0].file.size(), 100u);
    for (const auto &c : cases)
        EXPECT_EQ(Decode(c.file), nullptr) << c.what;
}

TEST(PngDecode, ImagesOverTheTextureLimitOrThePixelBudgetAreRefusedFromTheirHeader)
{
    const struct
    {
        unsigned width, height, maxSide;
        std::string problem;
    } cases[] = {
        {65536, 16384, 0, "65536 x 16384 pixels is more than the 64 Mi pixels (256 MiB decoded) an image may have"},
        {16384, 16384, 16384, "16384 x 16384 pixels is more than the 64 Mi pixels (256 MiB decoded) an image may have"},
        {32768, 32767, 16384,
         "32768 x 32767 pixels is larger than the graphics device's texture limit of 16384 x 16384"},
        {16385, 1, 16384, "16385 x 1 pixels is larger than the graphics device's texture limit of 16384 x 16384"},
        {1, 16385, 16384, "1 x 16385 pixels is larger than the graphics device's texture limit of 16384 x 16384"},
        {16384, 4096, 16384, ""},
        {8192, 8192, 0, ""},
        {100000, 1, 0, ""},
    };
    // Without a texture limit (maxSide 0), 100000 x 1 passes. 65536 x 16384 is 2^30 pixels and
    // 16384 x 16384 is 2^28, both over the 2^26 budget. 16384 x 4096 and 8192 x 8192 are exactly
    // 2^26 and pass, so the budget is inclusive. 32768 x 32767 is over both limits, yet the
    // expected message names the texture limit.
    for (const auto &c : cases)
    {
        // Only cases with a problem go on to prove that DecodePng refuses them.
        EXPECT_EQ(morv::PngSizeProblem(c.width, c.height, c.maxSide), c.problem) << c.width << " x " << c.height;
        if (c.problem.empty())
            continue;
        // Only the header is real: decoding would fail on the one pixel the
        // file holds, so the message proves the refusal came first.
        std::string file = EncodePng({1, 1, LCT_GREY, 8, {0}});
        ASSERT_FALSE(file.empty());
        // IHDR data starts at byte 16: width, then height, big-endian.
        const unsigned char size[8] = {
            static_cast<unsigned char>(c.width >> 24),  static_cast<unsigned char>(c.width >> 16),
            static_cast<unsigned char>(c.width >> 8),   static_cast<unsigned char>(c.width),
            static_cast<unsigned char>(c.height >> 24), static_cast<unsigned char>(c.height >> 16),
            static_cast<unsigned char>(c.height >> 8),  static_cast<unsigned char>(c.height)};
        // Writes the width and the height big-endian over the IHDR fields that start at byte 16.
        std::memcpy(&file[16], size, sizeof(size));
        // The IHDR chunk starts at offset 8, right after the signature. Its CRC must match, or the
        // refusal could come from a bad CRC instead of the size.
        FixChunkCrc(file, 8);
        // Collects the log lines written during this case, so the exact refusal message can be
        // compared.
        morv::test::LogCapture log;
        EXPECT_EQ(morv::DecodePng(reinterpret_cast<const unsigned char *>(file.data()), file.size(), "images/huge.png",
                                  c.maxSide),
                  nullptr);
        // Expected line: the loader name, the file name, the text PngSizeProblem returned, then ";
        // image not loaded".
        EXPECT_EQ(log.Text(), "morvloader_png: images/huge.png: " + c.problem + "; image not loaded\n");
    }
}

} // namespace
