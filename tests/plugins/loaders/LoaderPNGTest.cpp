/*
 * Tests the real PNG loader plug-in through the engine's cache. It checks the manifest and which
 * file names the loader claims. A small RGBA file must decode to the same size, four 8-bit
 * channels and exactly the encoded bytes. A file with JPEG content, an empty file and a missing
 * file must each give null without logging anything, while still leaving a cache entry.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>
#include <morv/PluginManager.h>

#include "LoaderSandbox.h"
#include "LogCapture.h"
#include "PngFixtures.h"

namespace
{

using morv::Engine;
using morv::ILoader;
using morv::Pixmap;

class LoaderPNGTest : public LoaderSandboxTest
{};

TEST_F(LoaderPNGTest, ManifestAndNames)
{
    morv::IPluginManifest *manifest = Engine::gPluginManager->Get("/loader/png");
    ASSERT_NE(manifest, nullptr);
    EXPECT_STREQ(manifest->GetDescription(), "PNG image loader");
    EXPECT_EQ(manifest->GetVersion(), 256);
    EXPECT_TRUE(manifest->IsEnabled());
    auto *loader = static_cast<ILoader *>(manifest->GetInstance());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(manifest->GetInstance(), loader);
    EXPECT_TRUE(loader->CanLoad("a.png"));
    // The last extension decides.
    EXPECT_FALSE(loader->CanLoad("a.png.bak"));
    EXPECT_TRUE(loader->CanLoad("star.glsl.png"));
    EXPECT_TRUE(loader->CanLoad("images/sheet.png"));
    EXPECT_FALSE(loader->CanLoad("a.PNG"));
    EXPECT_FALSE(loader->CanLoad("a.jpg"));
}

TEST_F(LoaderPNGTest, ImageThroughTheCache)
{
    // A 2 x 3 RGBA image at 8 bits per channel holds 2 * 3 * 4 = 24 bytes, each a different value,
    // so a swapped or shifted byte shows.
    const std::vector<unsigned char> raw = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    WriteFile("data/images/x.png", EncodePng({2, 3, LCT_RGBA, 8, raw}));
    // Queued before the Get; the lambda fetches the pixmap again at teardown.
    Release<Pixmap>("images/x.png");
    Pixmap *pixmap = Engine::gCache->Get<Pixmap>("images/x.png");
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->Width(), 2u);
    EXPECT_EQ(pixmap->Height(), 3u);
    EXPECT_EQ(pixmap->NumChannels(), 4u);
    EXPECT_EQ(pixmap->Format(), morv::EPixmapFormat::UInt8);
    ASSERT_EQ(pixmap->ByteSize(), raw.size());
    auto *pixels = static_cast<const unsigned char *>(pixmap->Pixels());
    EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + raw.size()), raw);
    // A second Get returns the stored object instead of decoding again.
    EXPECT_EQ(Engine::gCache->Get<Pixmap>("images/x.png"), pixmap);
}

TEST_F(LoaderPNGTest, MissingEmptyAndForeignFilesGiveNull)
{
    // JPEG bytes under a .png name: the loader is chosen by the name, so it gets content it cannot
    // decode.
    CopyFile(TEST_DATA_DIR "/tiny.jpg", "data/photo.png");
    WriteFile("data/empty.png", "");
    for (const char *name : {"photo.png", "empty.png", "missing.png"})
    {
        // A new capture for each name, so each log is checked on its own.
        morv::test::LogCapture log;
        EXPECT_EQ(Engine::gCache->Get<Pixmap>(name), nullptr) << name;
        EXPECT_EQ(log.Text(), "") << name;
        EXPECT_TRUE(Engine::gCache->Has(name)) << name;
    }
}

} // namespace
