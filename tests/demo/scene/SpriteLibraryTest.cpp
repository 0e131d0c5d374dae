/*
 * Tests SpriteLibrary: how it builds sprite definitions from the assets configuration, with frame
 * ranges, defaults, sizes and texture settings. Further tests cover texture sharing through a
 * TextureShelf across libraries, duplicate declarations and separate groups, skipped entries with
 * their log messages, and the pixel budget. The last two tests check SpriteDef::Advance on its
 * own. Images are the loader's text files "WIDTH HEIGHT", whose texel (x, y) starts with the bytes
 * x and y.
 */
#include "scene/SpriteLibrary.h"

#include <gtest/gtest.h>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>

#include "LogCapture.h"
#include "SceneFixture.h"

namespace
{

using morv::Configuration;
using namespace morv::gpu;

class SpriteLibraryTest : public SceneFixture
{};

TEST_F(SpriteLibraryTest, ReadsFrameRangesSizesAndTextures)
{
    // A strip 512 x 64 pixels and a still image 30 x 20 pixels.
    WriteData("strip.png", "512 64");
    WriteData("still.png", "30 20");
    const Configuration assets(R"(
[assets]
scene1.loop = x
scene1.late = x
scene1.still = x
scene1.wide = x
[spritedef.scene1.loop]
src = strip.png
numframes = uint(8)
frameduration = float(0.25)
[spritedef.scene1.late]
src = strip.png
numframes = uint(8)
startid = uint(2)
endid = uint(0)
[spritedef.scene1.still]
src = still.png
[spritedef.scene1.wide]
src = strip.png
numframes = uint(4)
startid = uint(1)
endid = uint(2)
)");
    SpriteLibrary library(assets);
    struct Case
    {
        const char *name;
        float width, height;
        uint32_t frames, start, end;
        float duration;
    };
    // loop: end defaults to numframes - 1 = 7. late: endid 0 is read as 7 and the duration
    // defaults to 1. still: without numframes it has one frame, 0 to 0. wide: takes its explicit
    // range 1 to 2. The width is the whole image's, not one frame's.
    for (const Case &c : {Case{"loop", 512, 64, 8, 0, 7, 0.25f}, Case{"late", 512, 64, 8, 2, 7, 1.0f},
                          Case{"still", 30, 20, 1, 0, 0, 1.0f}, Case{"wide", 512, 64, 4, 1, 2, 1.0f}})
    {
        SCOPED_TRACE(c.name);
        SpriteDef *sprite = library.GetGroup("scene1")->Find(c.name);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->width, c.width);
        EXPECT_EQ(sprite->height, c.height);
        EXPECT_EQ(sprite->frameCount, c.frames);
        EXPECT_EQ(sprite->startFrame, c.start);
        EXPECT_EQ(sprite->endFrame, c.end);
        EXPECT_EQ(sprite->frameDuration, c.duration);
        EXPECT_EQ(sprite->currentFrame, 0u);
        EXPECT_EQ(sprite->frameTime, 0.0f);

        auto *texture = dynamic_cast<morv::fakes::RecordingTexture *>(sprite->texture);
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(texture->allocations.size(), 1u);
        // One allocation at the full image width with a single level, no mipmaps, nearest
        // filtering and clamping on both axes.
        EXPECT_EQ(texture->allocations[0].width, unsigned(c.width));
        EXPECT_EQ(texture->allocations[0].levels, 1u);
        EXPECT_EQ(texture->mipmapGenerations, 0u);
        EXPECT_EQ(texture->minFilter, ETextureFilter::Nearest);
        EXPECT_EQ(texture->magFilter, ETextureFilter::Nearest);
        EXPECT_EQ(texture->wrap[0], ETextureWrap::ClampToEdge);
        EXPECT_EQ(texture->wrap[1], ETextureWrap::ClampToEdge);
        ASSERT_EQ(texture->Image(0)->uploads.size(), 1u);
        // Texel (3, 1) as the loader made it: the image goes up unchanged.
        const auto &texels = texture->Image(0)->uploads[0].texels;
        // For width 512 this gives (512 + 3) * 4 = 2060, where the first two bytes are the x value
        // 3 and the y value 1.
        const size_t at = (1 * size_t(c.width) + 3) * 4;
        EXPECT_EQ(texels[at], 3);
        EXPECT_EQ(texels[at + 1], 1);
    }
    library.ReleaseTextures();
}

TEST_F(SpriteLibraryTest, ImagesAreUploadedOnceWhileTheCacheHoldsThem)
{
    WriteData("strip.png", "512 64");
    WriteData("still.png", "30 20");
    const Configuration assets(R"(
[assets]
scene1.a = x
scene1.b = x
scene1.still = x
[spritedef.scene1.a]
src = strip.png
[spritedef.scene1.b]
src = strip.png
[spritedef.scene1.still]
src = still.png
)");
    // a and b share strip.png, so only strip and still are uploaded: two uploads.
    TextureShelf shelf;
    SpriteLibrary first(assets, &shelf);
    SpriteGroup *group = first.GetGroup("scene1");
    ASSERT_NE(group->Find("a")->texture, nullptr);
    EXPECT_EQ(group->Find("a")->texture, group->Find("b")->texture) << "one image, one texture";
    EXPECT_EQ(shelf.Uploads(), 2);

    // A show built anew while the first still draws: the unchanged image is
    // taken over, the changed one (forgotten by the cache, so read again into
    // a new pixmap) uploaded again.
    auto *oldStill = static_cast<morv::Pixmap *>(morv::Engine::gCache->Remove("still.png"));
    ASSERT_NE(oldStill, nullptr);
    SpriteLibrary second(assets, &shelf);
    EXPECT_EQ(second.GetGroup("scene1")->Find("a")->texture, group->Find("a")->texture);
    ASSERT_NE(second.GetGroup("scene1")->Find("still")->texture, nullptr);
    EXPECT_NE(second.GetGroup("scene1")->Find("still")->texture, group->Find("still")->texture);
    EXPECT_EQ(shelf.Uploads(), 3);
    EXPECT_EQ(shelf.Size(), 3u);

    // The old show goes: only its own texture goes with it.
    first.ReleaseTextures();
    // Only the old still texture leaves the shelf; the strip texture, which the second library
    // also uses, stays.
    delete oldStill;
    EXPECT_EQ(shelf.Size(), 2u);
    EXPECT_EQ(group->Find("a")->texture, nullptr);
    second.ReleaseTextures();
    EXPECT_EQ(shelf.Size(), 0u);
}

TEST_F(SpriteLibraryTest, KeepsGroupsApartAndTheFirstOfTwoDeclarations)
{
    WriteData("a.png", "8 8");
    WriteData("b.png", "16 8");
    WriteData("c.png", "32 8");
    // Both "assets.scene1.tree" and "assets.scene1.tree.old" declare scene1's
    // tree; the extra part stays in the second one's definition keys.
    const Configuration assets(R"(
[assets]
scene1.tree = x
scene1.tree.old = x
scene2.tree = x
[spritedef]
scene1.tree.src = a.png
scene1.tree.old.src = c.png
scene2.tree.src = b.png
)");
    // Which declaration counts as the first depends on the order ListKeys returns, so the expected
    // width is taken from that order: 8 for a.png, 32 for c.png.
    const std::vector<std::string> keys = assets.ListKeys("assets");
    ASSERT_EQ(keys.size(), 3u);
    float firstWidth = 0;
    for (const std::string &key : keys)
    {
        if (key == "assets.scene1.tree" || key == "assets.scene1.tree.old")
        {
            // Only the first of the two declarations in key order counts.
            firstWidth = key == "assets.scene1.tree" ? 8.0f : 32.0f;
            break;
        }
    }

    morv::test::LogCapture log;
    SpriteLibrary library(assets);
    const std::string errors = log.Text();
    EXPECT_NE(errors.find("declares sprite \"tree\" of group \"scene1\" again"), std::string::npos) << errors;

    SpriteDef *one = library.GetGroup("scene1")->Find("tree");
    SpriteDef *two = library.GetGroup("scene2")->Find("tree");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_EQ(one->width, firstWidth);
    EXPECT_EQ(two->width, 16.0f);
    // "tree.old" is no sprite name of its own.
    EXPECT_EQ(library.GetGroup("scene1")->Find("tree.old"), nullptr);
    EXPECT_EQ(library.GetGroup("scene3")->Find("tree"), nullptr);
    // An unknown group is not null and is the same object on every call; its Find returns null.
    EXPECT_EQ(library.GetGroup("scene3"), library.GetGroup("scene3"));
    library.ReleaseTextures();
}

TEST_F(SpriteLibraryTest, SkipsWhatNamesNoSpriteAndSaysWhy)
{
    WriteData("ok.png", "4 4");
    WriteData("bad.png", "broken");
    // "assets" and "assetsonly" are top-level keys with no group or name, and "lonely" has no
    // group. nosource has no src, and typo's numframes is untyped text.
    const Configuration assets(R"(
assets = x
assetsonly = x
[assets]
lonely = x
scene1.gone = x
scene1.zero = x
scene1.bad = x
scene1.nosource = x
scene1.typo = x
[spritedef.scene1]
gone.src = missing.png
zero.src = ok.png
zero.numframes = uint(0)
bad.src = bad.png
typo.src = ok.png
typo.numframes = 4
)");
    morv::test::LogCapture log;
    SpriteLibrary library(assets);
    const std::string errors = log.Text();
    for (const char *expected :
         {"Kelvane: assets key \"assets\" declares no sprite (expected assets.GROUP.NAME); skipped\n",
          "Kelvane: assets key \"assetsonly\" declares no sprite (expected assets.GROUP.NAME); skipped\n",
          "Kelvane: assets key \"assets.lonely\" names no sprite (expected assets.GROUP.NAME); skipped\n",
          "Kelvane: image \"missing.png\" of sprite \"gone\" in group \"scene1\" is not in ./data; sprite skipped\n",
          "Kelvane: image \"bad.png\" of sprite \"bad\" in group \"scene1\" cannot be loaded (not a PNG, damaged, "
          "cut short or too large); sprite skipped\n",
          "Kelvane: sprite \"nosource\" in group \"scene1\" has no image (\"spritedef.scene1.nosource.src\" in the "
          "assets file); sprite skipped\n",
          "Kelvane: \"spritedef.scene1.typo.numframes\" in the assets file is text \"4\", expected uint(...); "
          "ignored\n",
          "Kelvane: \"spritedef.scene1.zero.numframes\" is 0; read as 1\n"})
        EXPECT_NE(errors.find(expected), std::string::npos) << expected << "in:\n" << errors;

    EXPECT_EQ(library.GetGroup("scene1")->Find("gone"), nullptr);
    EXPECT_EQ(library.GetGroup("scene1")->Find("bad"), nullptr);
    ASSERT_NE(library.GetGroup("scene1")->Find("typo"), nullptr);
    // The untyped numframes is ignored, so the frame count falls back to 1.
    EXPECT_EQ(library.GetGroup("scene1")->Find("typo")->frameCount, 1u);
    SpriteDef *zero = library.GetGroup("scene1")->Find("zero");
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->frameCount, 1u);
    // A frame count of 0 is raised to 1, and the end frame becomes 0.
    EXPECT_EQ(zero->endFrame, 0u);
    library.ReleaseTextures();
}

TEST_F(SpriteLibraryTest, ImagesPastThePixelBudgetAreLeftOut)
{
    WriteData("a.png", "20 20");
    WriteData("b.png", "10 10");
    WriteData("c.png", "20 10");
    const Configuration assets(R"(
[assets]
scene1.a = x
scene1.again = x
scene1.b = x
scene1.c = x
[spritedef.scene1.a]
src = a.png
[spritedef.scene1.again]
src = a.png
[spritedef.scene1.b]
src = b.png
[spritedef.scene1.c]
src = c.png
)");
    // a takes 400 pixels, again reuses a.png without counting it twice, and b brings the total to
    // 500; c's 200 pixels would make 700, which is over 600.
    morv::test::LogCapture log;
    // 400 + 100 pixels fit in 600, the same image twice counts once, 200 more do not.
    SpriteLibrary library(assets, nullptr, 600);
    // The exact text is compared, so this must be the only message logged.
    EXPECT_EQ(log.Text(), "Kelvane: image \"c.png\" of sprite \"c\" in group \"scene1\" (20 x 10) would take the "
                          "show's images past the 600 pixels they may have together (500 pixels already); sprite "
                          "skipped\n");
    for (const char *name : {"a", "again", "b"})
        EXPECT_NE(library.GetGroup("scene1")->Find(name), nullptr) << name;
    EXPECT_EQ(library.GetGroup("scene1")->Find("c"), nullptr);
    // Loaded for the refused sprite alone, its pixels are not kept.
    EXPECT_FALSE(morv::Engine::gCache->Has("c.png"));
    // Releases the textures of a, again and b.
    library.ReleaseTextures();
}

TEST(SpriteDef, AdvancesCarryingTimeOverAndWraps)
{
    // Defaults: startFrame 0, currentFrame 0 and frameTime 0.
    SpriteDef sprite;
    sprite.frameCount = 4;
    sprite.frameDuration = 0.1f;
    sprite.endFrame = 3;
    // 0.35 s covers three full frames, reaching frame 3 with 0.05 s left; false means the loop did
    // not wrap.
    EXPECT_FALSE(sprite.Advance(0.35f));
    EXPECT_EQ(sprite.currentFrame, 3u);
    EXPECT_NEAR(sprite.frameTime, 0.05f, 1e-6f);
    // Frame 4 is past the end: back to the start, the surplus time kept.
    EXPECT_TRUE(sprite.Advance(0.1f));
    // 0.05 + 0.1 = 0.15 s ends frame 3, so Advance returns true and keeps the 0.05 s surplus in
    // frame 0.
    EXPECT_EQ(sprite.currentFrame, 0u);
    EXPECT_NEAR(sprite.frameTime, 0.05f, 1e-6f);

    // Exactly one duration stays in the frame.
    SpriteDef exact;
    exact.frameDuration = 0.5f;
    exact.endFrame = 3;
    // Time equal to the duration does not move the frame; only time beyond it does.
    exact.Advance(0.5f);
    EXPECT_EQ(exact.currentFrame, 0u);

    // A frame below the start jumps to the start.
    SpriteDef late;
    late.startFrame = 2;
    late.endFrame = 5;
    // Advance first moves currentFrame 0 up to startFrame 2, even for a step of 0.
    late.Advance(0.0f);
    EXPECT_EQ(late.currentFrame, 2u);
}

TEST(SpriteDef, StandsStillWithoutAPositiveDurationAndSurvivesAHugeStep)
{
    // A duration of zero, below zero or NaN leaves the frame where it is and Advance returns
    // false.
    for (float duration : {0.0f, -1.0f, std::nanf("")})
    {
        SpriteDef sprite;
        sprite.frameDuration = duration;
        sprite.endFrame = 3;
        sprite.currentFrame = 1;
        EXPECT_FALSE(sprite.Advance(10.0f));
        EXPECT_EQ(sprite.currentFrame, 1u);
    }
    // The first frame's step is the time since boot: float subtraction could
    // no longer shrink it, so it must not be stepped frame by frame.
    SpriteDef sprite;
    sprite.frameDuration = 0.1f;
    sprite.startFrame = 1;
    sprite.endFrame = 3;
    // At 3e7 the float spacing is 2, so taking 0.1 away would leave the value unchanged; the step
    // still wraps, lands on start frame 1 and leaves frameTime within one duration.
    EXPECT_TRUE(sprite.Advance(3.0e7f));
    EXPECT_EQ(sprite.currentFrame, 1u);
    EXPECT_GE(sprite.frameTime, 0.0f);
    EXPECT_LE(sprite.frameTime, 0.1f);
}

} // namespace
