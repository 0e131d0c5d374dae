/*
 * Checks how a recording texture sizes its storage from a pixmap, fills the descriptor, uploads
 * level 0 and generates mipmaps. Each case creates a fresh RecordingTexture and reads back what it
 * recorded: allocations, mipmapGenerations and the uploads of image 0. The last test covers
 * pixmaps that get storage but no upload, and a null pixmap that gets nothing.
 */
#include <morv/Gpu.h>

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Pixmap.h>

#include "RecordingGpu.h"
#include "LogCapture.h"

namespace
{

using morv::EPixmapFormat;
using morv::Pixmap;
using morv::fakes::RecordingTexture;
using namespace morv::gpu;

TEST(CreateFromPixmap, CountsMipLevelsAndGeneratesThemOnlyWhenAsked)
{
    struct Case
    {
        unsigned width, height;
        bool mipmaps;
        unsigned levels;
    };
    // The expected counts fit one level per halving of the larger side down to 1, plus one: for
    // 300x200, 300 reaches 1 after eight halvings, giving 9, and 512x1 gives 10. Without mipmaps
    // there is always one level.
    for (const Case &c : {Case{256, 128, true, 9}, Case{300, 200, true, 9}, Case{1, 1, true, 1}, Case{512, 1, true, 10},
                          Case{1, 512, true, 10}, Case{300, 200, false, 1}, Case{1, 1, false, 1}})
    {
        Pixmap pixmap;
        pixmap.Allocate(4, EPixmapFormat::UInt8, c.width, c.height);
        RecordingTexture texture;
        texture.CreateFromPixmap(&pixmap, c.mipmaps);
        ASSERT_EQ(texture.allocations.size(), 1u);
        EXPECT_EQ(texture.allocations[0].levels, c.levels) << c.width << "x" << c.height;
        EXPECT_EQ(texture.mipmapGenerations, c.mipmaps ? 1u : 0u) << c.width << "x" << c.height;
    }
}

TEST(CreateFromPixmap, FillsTheDescriptorAndUploadsLevelZero)
{
    struct Case
    {
        EPixmapFormat pixmapFormat;
        ETextureFormat textureFormat;
    };
    for (const Case &c :
         {Case{EPixmapFormat::UInt8, ETextureFormat::RGBA8}, Case{EPixmapFormat::Float16, ETextureFormat::RGBA16F},
          Case{EPixmapFormat::Float32, ETextureFormat::RGBA32F}})
    {
        Pixmap pixmap;
        pixmap.Allocate(4, c.pixmapFormat, 3, 2);
        // Filling with i * 7 + 1 gives every byte a different value within 256 bytes, so a
        // dropped, reordered or shifted byte fails the comparison. A 3x2 pixmap has rows of 12, 24
        // or 48 bytes, all multiples of four, so the recorded upload has the same size as the
        // pixmap.
        std::vector<unsigned char> source(pixmap.ByteSize());
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = static_cast<unsigned char>(i * 7 + 1);
        pixmap.Set(source.data());

        RecordingTexture texture;
        texture.CreateFromPixmap(&pixmap, false);
        ASSERT_EQ(texture.allocations.size(), 1u);
        const TextureDesc &desc = texture.allocations[0];
        EXPECT_EQ(desc.type, ETextureType::Texture2D);
        EXPECT_EQ(desc.width, 3u);
        EXPECT_EQ(desc.height, 2u);
        EXPECT_EQ(desc.depth, 0u);
        EXPECT_EQ(desc.reserved, 0u);
        EXPECT_EQ(desc.format, c.textureFormat);

        ASSERT_EQ(texture.Image(0)->uploads.size(), 1u);
        const auto &upload = texture.Image(0)->uploads[0];
        EXPECT_EQ(upload.region.format, c.textureFormat);
        EXPECT_EQ(upload.region.x, 0);
        EXPECT_EQ(upload.region.y, 0);
        EXPECT_EQ(upload.region.z, 0);
        EXPECT_EQ(upload.region.width, 3u);
        EXPECT_EQ(upload.region.height, 2u);
        EXPECT_EQ(upload.region.depth, 0u);
        // Rows go up unchanged, the pixmap's first row first.
        EXPECT_EQ(upload.texels, source);
    }
}

TEST(CreateFromPixmap, PixmapsItCannotUploadStillGetStorage)
{
    Pixmap none;
    none.Allocate(4, EPixmapFormat::None, 4, 4);
    Pixmap rgb;
    rgb.Allocate(3, EPixmapFormat::UInt8, 4, 4);
    struct Case
    {
        Pixmap *pixmap;
        std::string error;
    };
    // A None format passes with no log line, but a three-channel pixmap logs an error. Either way
    // the texture is allocated as RGBA8 and gets no upload.
    for (const Case &c : {Case{&none, ""}, Case{&rgb, "morv: cannot upload a pixmap of 3 channels; 4 expected\n"}})
    {
        RecordingTexture texture;
        morv::test::LogCapture captured;
        texture.CreateFromPixmap(c.pixmap, true);
        EXPECT_EQ(captured.Text(), c.error);
        ASSERT_EQ(texture.allocations.size(), 1u);
        EXPECT_EQ(texture.allocations[0].format, ETextureFormat::RGBA8);
        // A 4x4 pixmap halves to 2x2 and then 1x1, so three levels.
        EXPECT_EQ(texture.allocations[0].levels, 3u);
        EXPECT_TRUE(texture.Image(0)->uploads.empty());
    }

    RecordingTexture untouched;
    // A null pixmap allocates nothing and generates no mipmaps, even though mipmaps were
    // requested.
    untouched.CreateFromPixmap(nullptr, true);
    EXPECT_TRUE(untouched.allocations.empty());
    EXPECT_EQ(untouched.mipmapGenerations, 0u);
}

} // namespace
