/*
 * Tests Pixmap, which holds width by height pixels with a channel count and a per-channel format.
 * They check the empty default and the zero-filled allocation whose size is channels times format
 * bytes times width times height. They also cover Set copying one whole buffer, format None
 * keeping sizes without a buffer and reallocation replacing the buffer. The last case shows that
 * sizes whose byte count does not fit in 32 bits throw std::bad_alloc and leave the pixmap as it
 * was.
 */
#include <morv/Pixmap.h>

#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using morv::EPixmapFormat;
using morv::Pixmap;

TEST(Pixmap, StartsEmpty)
{
    Pixmap pixmap;
    EXPECT_EQ(pixmap.Width(), 0u);
    EXPECT_EQ(pixmap.Height(), 0u);
    EXPECT_EQ(pixmap.NumChannels(), 0u);
    EXPECT_EQ(pixmap.Format(), EPixmapFormat::None);
    EXPECT_EQ(pixmap.Pixels(), nullptr);
}

TEST(Pixmap, AllocatesZeroFilledBufferOfTheFormatsSize)
{
    struct Case
    {
        EPixmapFormat format;
        size_t bytes;
    };
    // Four channels of 2 × 3 pixels make 24 values; at 1, 2 and 4 bytes each that gives 24, 48 and
    // 96 bytes.
    for (const Case &c :
         {Case{EPixmapFormat::UInt8, 24}, Case{EPixmapFormat::Float16, 48}, Case{EPixmapFormat::Float32, 96}})
    {
        Pixmap pixmap;
        pixmap.Allocate(4, c.format, 2, 3);
        ASSERT_NE(pixmap.Pixels(), nullptr);
        EXPECT_EQ(pixmap.ByteSize(), c.bytes);
        std::vector<unsigned char> zeros(c.bytes, 0);
        EXPECT_EQ(std::memcmp(pixmap.Pixels(), zeros.data(), c.bytes), 0);
        EXPECT_EQ(pixmap.Width(), 2u);
        EXPECT_EQ(pixmap.Height(), 3u);
        EXPECT_EQ(pixmap.NumChannels(), 4u);
        EXPECT_EQ(pixmap.Format(), c.format);
    }
}

TEST(Pixmap, SetCopiesOneBuffer)
{
    Pixmap pixmap;
    pixmap.Allocate(4, EPixmapFormat::UInt8, 2, 1);
    // Eight bytes match the buffer exactly: 4 channels × 2 pixels × 1 byte.
    const unsigned char source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    pixmap.Set(source);
    EXPECT_EQ(std::memcmp(pixmap.Pixels(), source, sizeof source), 0);
}

TEST(Pixmap, FormatNoneStoresSizesWithoutBuffer)
{
    Pixmap pixmap;
    pixmap.Allocate(4, EPixmapFormat::None, 5, 6);
    EXPECT_EQ(pixmap.Pixels(), nullptr);
    EXPECT_EQ(pixmap.Width(), 5u);
    EXPECT_EQ(pixmap.Height(), 6u);
    const unsigned char source[4] = {};
    // With no buffer, Set copies nothing and Pixels stays null.
    pixmap.Set(source);
    EXPECT_EQ(pixmap.Pixels(), nullptr);
}

// Under the sanitizers a leaked first buffer fails the run.
TEST(Pixmap, ReallocationReplacesTheBuffer)
{
    Pixmap pixmap;
    pixmap.Allocate(4, EPixmapFormat::UInt8, 2, 2);
    pixmap.Allocate(1, EPixmapFormat::Float32, 3, 1);
    // One Float32 channel of 3 × 1 pixels is 1 × 4 × 3 × 1 = 12 bytes.
    EXPECT_EQ(pixmap.ByteSize(), 12u);
    // Switching to None drops the buffer while the sizes are still taken.
    pixmap.Allocate(4, EPixmapFormat::None, 1, 1);
    EXPECT_EQ(pixmap.Pixels(), nullptr);
}

TEST(Pixmap, OversizedBufferFailsWithoutChangingThePixmap)
{
    Pixmap pixmap;
    pixmap.Allocate(4, EPixmapFormat::UInt8, 1, 1);
    void *before = pixmap.Pixels();
    // 65536 x 65536 x 4 x 4 wraps to 0 in 32 bits; 0x40000000 x 4 x 1 x 1 to 0 too.
    EXPECT_THROW(pixmap.Allocate(4, EPixmapFormat::Float32, 65536, 65536), std::bad_alloc);
    EXPECT_THROW(pixmap.Allocate(4, EPixmapFormat::UInt8, 0x40000000u, 1), std::bad_alloc);
    // A channel count of 0xFFFFFFFF at two bytes each also exceeds 32 bits.
    EXPECT_THROW(pixmap.Allocate(0xFFFFFFFFu, EPixmapFormat::Float16, 1, 1), std::bad_alloc);
    // After all three throws, the earlier buffer, width and format remain.
    EXPECT_EQ(pixmap.Pixels(), before);
    EXPECT_EQ(pixmap.Width(), 1u);
    EXPECT_EQ(pixmap.Format(), EPixmapFormat::UInt8);
}

} // namespace
