/*
 * Tests Scene against the sprite group "s" of kAssets: it reads entities from a scenes section and
 * logs values it cannot use, falling back to a default or a limit. It also checks that the entity
 * map iterates in the same order as Configuration's store and that animated entities are bound to
 * timeline tracks. The last tests cover UpdateAndDraw's frame stepping, with a restart after being
 * invisible, a sprite swap held back until the loop ends and a sprite shared by several entities.
 * The fixture writes the shaders and two images, then builds the library and a renderer; camera_
 * stays default-constructed.
 */
#include "scene/Scene.h"

#include <cstdint>
#include <fstream>

#include <gtest/gtest.h>

#include <morv/Configuration.h>

#include "scene/Camera.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/SpriteLibrary.h"
#include "sync/Timeline.h"
#include "sync/TrackName.h"

#include "LogCapture.h"
#include "SceneFixture.h"

namespace
{

using morv::Configuration;

// Sprites of group s: "run" (4 frames of 0.1 s), "jump" (frames 1 to 2 of 4,
// 0.5 s each) and "still".
const char *const kAssets = R"(
[assets]
s.run = x
s.jump = x
s.still = x
[spritedef.s]
run.src = strip.png
run.numframes = uint(4)
run.frameduration = float(0.1)
jump.src = strip.png
jump.numframes = uint(4)
jump.frameduration = float(0.5)
jump.startid = uint(1)
jump.endid = uint(2)
still.src = still.png
)";

class SceneTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteShaders();
        WriteData("strip.png", "64 16");
        WriteData("still.png", "8 8");
        assets_ = Configuration(kAssets);
        library_ = std::make_unique<SpriteLibrary>(assets_);
        renderer_ = std::make_unique<LayeredSpriteRenderer>();
    }
    void TearDown() override
    {
        renderer_.reset();
        library_->ReleaseTextures();
        library_.reset();
        SceneFixture::TearDown();
    }

    // Returns null for a name that group "s" does not have.
    SpriteDef *Sprite(const char *name) { return library_->GetGroup("s")->Find(name); }

    // A track file of one key, in the working directory.
    void WriteTrack(const std::string &name, float value)
    {
        // Layout as written: an int32 key count of 1, then one key made of an int32 row, a float
        // value and one interpolation byte, all in host byte order. The file name is the fixed
        // prefix plus the encoded track name.
        std::ofstream file(std::string(".-2Fsync-2F_") + EncodeTrackName(name.c_str()) + ".track", std::ios::binary);
        const int32_t count = 1, row = 0;
        const char interpolation = 0;
        file.write(reinterpret_cast<const char *>(&count), 4);
        file.write(reinterpret_cast<const char *>(&row), 4);
        file.write(reinterpret_cast<const char *>(&value), 4);
        file.write(&interpolation, 1);
    }

    Configuration assets_;
    std::unique_ptr<SpriteLibrary> library_;
    std::unique_ptr<LayeredSpriteRenderer> renderer_;
    Camera camera_;
};

// uint(-1) wraps to 4294967295 and is clamped to 2048; the untyped text "2" for scale is ignored,
// so scale stays 1.
TEST_F(SceneTest, UnusableValuesAreNamedAndGiveTheDefaultOrTheLimit)
{
    const Configuration scenes(R"(
[s]
entities* = swarm
swarm.sprite = run
swarm.particlerate = uint(-1)
swarm.scale = 2
)");
    morv::test::LogCapture log;
    Scene scene("s", *library_, scenes, &camera_);
    // The exact text is compared, so only these two messages may be logged, in this order.
    EXPECT_EQ(log.Text(),
              "Kelvane: \"s.swarm.scale\" in the scenes file is text \"2\", expected float(...); ignored\n"
              "Kelvane: \"s.swarm.particlerate\" in the scenes file is 4294967295, more than the 2048 particles "
              "there can be; read as 2048\n");
    ASSERT_NE(scene.FindEntity("swarm"), nullptr);
    EXPECT_EQ(scene.FindEntity("swarm")->particleRate, 2048u);
    EXPECT_EQ(scene.FindEntity("swarm")->scale, 1.0f);

    log.Clear();
    // Section [t] does not exist in the scenes text, so the scene lists no entities.
    Scene empty("t", *library_, scenes, &camera_);
    EXPECT_EQ(log.Text(),
              "Kelvane: scene \"t\" lists no entities (\"entities* = NAME\" lines in its section [t] of the scenes "
              "file)\n");
}

TEST_F(SceneTest, ReadsEntitiesWithDefaultsAndSkipsWhatIsNoName)
{
    // The third "entities*" value is int(3), not a name, and is logged as "s.entities*2"; "ghost"
    // names a sprite that group s lacks.
    const Configuration scenes(R"(
[s]
entities* = hero
entities* = ghost
entities* = int(3)
hero.sprite = run
hero.layer = float(2.5)
hero.position = vec2(10, -20)
hero.scale = float(3)
hero.particlerate = uint(2)
ghost.sprite = nothing
)");
    morv::test::LogCapture log;
    Scene scene("s", *library_, scenes, &camera_);
    const std::string errors = log.Text();
    EXPECT_NE(errors.find("Kelvane: scene \"s\": \"s.entities*2\" is listed as an entity but holds no name; skipped"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("Kelvane: scene \"s\": entity \"ghost\" shows sprite \"nothing\", which group \"s\" does "
                          "not have; it is not drawn"),
              std::string::npos)
        << errors;

    // Two entities: the one without a name is dropped, but ghost is kept even though it has no
    // sprite.
    EXPECT_EQ(scene.Entities().Size(), 2u);
    Entity *hero = scene.FindEntity("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->sprite, Sprite("run"));
    EXPECT_EQ(hero->pendingSprite, nullptr);
    EXPECT_EQ(hero->x, 10.0f);
    EXPECT_EQ(hero->y, -20.0f);
    EXPECT_EQ(hero->layer, 2.5f);
    EXPECT_EQ(hero->scale, 3.0f);
    EXPECT_EQ(hero->alpha, 1.0f);
    EXPECT_EQ(hero->previousAlpha, 1.0f);
    EXPECT_EQ(hero->particleRate, 2u);

    Entity *ghost = scene.FindEntity("ghost");
    ASSERT_NE(ghost, nullptr);
    // Apart from the null sprite, ghost has every default: position 0, layer 0, scale 1 and
    // particle rate 0.
    EXPECT_EQ(ghost->sprite, nullptr);
    EXPECT_EQ(ghost->x, 0.0f);
    EXPECT_EQ(ghost->layer, 0.0f);
    EXPECT_EQ(ghost->scale, 1.0f);
    EXPECT_EQ(ghost->particleRate, 0u);
    // Lookups use the exact name; no name is made up for extra entries.
    EXPECT_EQ(scene.FindEntity("hero2"), nullptr);
}

TEST_F(SceneTest, EntityMapIteratesLikeTheConfigurationStore)
{
    // Enough entities to make both tables grow.
    std::string text = "[s]\n";
    // Because 7919 and 1000 share no factor, the 80 names are distinct and out of order: i = 1
    // gives e919 and i = 2 gives e838.
    for (int i = 0; i < 80; ++i)
        text += "entities" + std::to_string(i) + " = e" + std::to_string(i * 7919 % 1000) + "\n";
    const Configuration scenes(text);
    // The entities go in as the store lists them.
    Configuration reference;
    // The names go into the reference store in the order the scenes store lists its keys, just as
    // the scene reads them.
    for (const std::string &key : scenes.ListKeys("s.entities"))
        reference.Set(scenes.Get(key).AsString(), 0);
    Scene scene("s", *library_, scenes, &camera_);
    std::vector<std::string> order;
    for (const auto &entry : scene.Entities())
        order.push_back(entry.key);
    EXPECT_EQ(order, reference.ListKeys(""));
}

// "moving" is listed twice; "fading" animates only its alpha, and "fixed" is not animated, so
// tracks named after its fields must have no effect.
TEST_F(SceneTest, AnimatedEntitiesFollowTheirTracksOthersKeepTheirPlace)
{
    const Configuration scenes(R"(
[s]
entities0 = moving
entities1 = fading
entities2 = fixed
entities3 = moving
moving.sprite = run
moving.position = vec2(1, 2)
moving.animated = true
fading.sprite = run
fading.animatedalpha = true
fixed.sprite = run
fixed.position = vec2(5, 6)
)");
    WriteTrack("[s] moving.x", 100.0f);
    WriteTrack("[s] moving.y", 200.0f);
    WriteTrack("[s] moving.scale", 4.0f);
    WriteTrack("[s] fading.alpha", 0.25f);
    WriteTrack("[s] fixed.x", 999.0f);
    WriteTrack("[s] fading.x", 999.0f);

    // Row 0 holds each track's only key, so UpdateBindings(0) writes those values into the bound
    // fields.
    Timeline timeline(120.0f, nullptr);
    Scene scene("s", *library_, scenes, &camera_);
    timeline.UpdateBindings(0.0f);

    Entity *moving = scene.FindEntity("moving");
    // The second "moving" replaces the first in the map, so the map holds three entities.
    EXPECT_EQ(moving->x, 1.0f) << "the second entity of the name has no tracks";
    EXPECT_EQ(scene.Entities().Size(), 3u);

    Entity *fading = scene.FindEntity("fading");
    EXPECT_EQ(fading->alpha, 0.25f);
    EXPECT_EQ(fading->x, 0.0f);
    EXPECT_EQ(fading->scale, 1.0f);
    Entity *fixed = scene.FindEntity("fixed");
    EXPECT_EQ(fixed->x, 5.0f);
    EXPECT_EQ(fixed->y, 6.0f);
    // The replaced first "moving" keeps its tracks: their only reader is the timeline.
    EXPECT_EQ(timeline.Store().TrackCount(), 4u);
}

TEST_F(SceneTest, FadeInRestartsTheLoopPendingSpriteWaitsForTheLoopsEnd)
{
    const Configuration scenes(R"(
[s]
entities0 = hero
hero.sprite = run
)");
    Scene scene("s", *library_, scenes, &camera_);
    Entity *hero = scene.FindEntity("hero");
    SpriteDef *run = Sprite("run");

    // run has frames of 0.1 s: 0.25 s reaches frame 2 with 0.05 s left over.
    scene.UpdateAndDraw(0.25f, *renderer_);
    EXPECT_EQ(run->currentFrame, 2u);

    // Invisible for a frame, then visible again: the loop starts over.
    hero->alpha = 0.0f;
    // With alpha 0 and a step of 0, the frame stays 2.
    scene.UpdateAndDraw(0.0f, *renderer_);
    EXPECT_EQ(run->currentFrame, 2u);
    hero->alpha = 0.2f;
    // Visible again, so the loop restarts at frame 0 and 0.05 s is added to it, which is still
    // less than one frame.
    scene.UpdateAndDraw(0.05f, *renderer_);
    EXPECT_EQ(run->currentFrame, 0u);
    EXPECT_NEAR(run->frameTime, 0.05f, 1e-6f);

    // Switched in the middle of the loop: shown only after frame 3 ends.
    SpriteDef *jump = Sprite("jump");
    jump->currentFrame = 2;
    jump->frameTime = 0.3f;
    // jump's frame and time are preset here so the test can see them reset when it is shown.
    hero->pendingSprite = jump;
    // From frame 0 with 0.05 s, another 0.3 s gives 0.35 s, which reaches frame 3 with 0.05 s
    // left; the loop has not ended, so run stays.
    scene.UpdateAndDraw(0.3f, *renderer_);
    EXPECT_EQ(hero->sprite, run);
    EXPECT_EQ(run->currentFrame, 3u);
    // 0.15 s in frame 3 ends the loop, so jump is shown from its start frame 1 with time 0, and
    // run wraps back to frame 0.
    scene.UpdateAndDraw(0.1f, *renderer_);
    EXPECT_EQ(hero->sprite, jump);
    EXPECT_EQ(hero->pendingSprite, nullptr);
    EXPECT_EQ(jump->currentFrame, 1u);
    EXPECT_EQ(jump->frameTime, 0.0f);
    EXPECT_EQ(run->currentFrame, 0u);
}

// a and b share run, and c names a sprite that group s lacks.
TEST_F(SceneTest, EntitiesSharingASpriteAdvanceItOnceEach)
{
    const Configuration scenes(R"(
[s]
entities0 = a
entities1 = b
entities2 = c
a.sprite = run
b.sprite = run
c.sprite = nothing
)");
    morv::test::LogCapture log;
    Scene scene("s", *library_, scenes, &camera_);
    // Each of a and b advances run by 0.12 s: the first step reaches frame 1 with 0.02 s left, and
    // the second makes 0.14 s, which reaches frame 2 with 0.04 s left.
    scene.UpdateAndDraw(0.12f, *renderer_);
    // Two steps of 0.12 s: frame 1 after the first, frame 2 after the second.
    EXPECT_EQ(Sprite("run")->currentFrame, 2u);
    EXPECT_NEAR(Sprite("run")->frameTime, 0.04f, 1e-6f);
    // The entity without a sprite is not drawn.
    EXPECT_EQ(CountCalls("DrawIndexed "), 2u);
}

} // namespace
