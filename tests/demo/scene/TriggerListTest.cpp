/*
 * Tests of TriggerList, which loads named triggers from a configuration file and, on each Update,
 * executes every trigger whose time has been reached and reverts every one whose time is now
 * ahead, logging each change to stdout. The fixture builds a sprite library with two four-frame
 * sprites cut from one strip, and a scene whose only entity, hero, starts on walk. Animchange
 * triggers act on that scene's entities and sprites, so the library must outlive the scene.
 */
#include "scene/TriggerList.h"

#include <gtest/gtest.h>

#include <morv/Configuration.h>

#include "scene/Camera.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"

#include "LogCapture.h"
#include "SceneFixture.h"

namespace
{

using morv::Configuration;

class TriggerListTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Both sprite definitions read strip.png, so it is written before the library is built.
        WriteData("strip.png", "64 16");
        library_ = std::make_unique<SpriteLibrary>(Configuration(R"(
[assets]
scene2.walk = x
scene2.run = x
[spritedef.scene2]
walk.src = strip.png
walk.numframes = uint(4)
walk.startid = uint(1)
run.src = strip.png
run.numframes = uint(4)
run.startid = uint(2)
)"));
        scene_ = std::make_unique<Scene>("scene2", *library_, Configuration(R"(
[scene2]
entities0 = hero
hero.sprite = walk
)"),
                                         &camera_);
        hero_ = scene_->FindEntity("hero");
        walk_ = library_->GetGroup("scene2")->Find("walk");
        run_ = library_->GetGroup("scene2")->Find("run");
    }
    void TearDown() override
    {
        // The scene was built on the library, so it is released before the library's textures and
        // the library itself.
        scene_.reset();
        library_->ReleaseTextures();
        library_.reset();
        SceneFixture::TearDown();
    }

    // The trigger log of the updates at the times, in order.
    std::string Run(TriggerList &triggers, std::initializer_list<float> times, Scene *scene)
    {
        // The trigger log goes to stdout, so each batch of updates is captured and returned as one
        // string.
        testing::internal::CaptureStdout();
        for (float time : times)
            triggers.Update(time, scene);
        return testing::internal::GetCapturedStdout();
    }

    std::unique_ptr<SpriteLibrary> library_;
    std::unique_ptr<Scene> scene_;
    Camera camera_;
    Entity *hero_ = nullptr;
    SpriteDef *walk_ = nullptr;
    SpriteDef *run_ = nullptr;
};

TEST_F(TriggerListTest, ExecutesOnceInListOrderAndRevertsWhenTimeGoesBack)
{
    WriteData("kelvane.triggers", R"(
[triggers]
* = start
* = b
* = a
* = later
[start]
time = float(0)
action = nothing
[b]
time = float(2)
action = log
[a]
time = float(2)
action = log
[later]
time = float(5)
action = log
)");
    TriggerList triggers("kelvane.triggers", *library_);
    ASSERT_EQ(triggers.Triggers().size(), 4u);
    // Start is due at time 0 and executes once; the update at 1.0 finds nothing new to run.
    EXPECT_EQ(Run(triggers, {0.0f, 1.0f}, scene_.get()), "EXECUTING: start\n");
    // B and a share time 2 and execute in the file's list order, not by name.
    EXPECT_EQ(Run(triggers, {2.5f, 3.0f}, scene_.get()), "EXECUTING: b\nEXECUTING: a\n");
    EXPECT_EQ(Run(triggers, {1.9f}, nullptr), "REVERTING: b\nREVERTING: a\n");
    // A null scene still logs: execution and reverting do not depend on it.
    EXPECT_EQ(Run(triggers, {6.0f}, nullptr), "EXECUTING: b\nEXECUTING: a\nEXECUTING: later\n");
    // Time -1 is before even the time-0 trigger, so all four revert.
    EXPECT_EQ(Run(triggers, {-1.0f}, nullptr), "REVERTING: start\nREVERTING: b\nREVERTING: a\nREVERTING: later\n");
}

TEST_F(TriggerListTest, AnimChangeSwitchesAtTheLoopsEndAndRevertsAtOnce)
{
    WriteData("kelvane.triggers", R"(
triggers0 = change
[change]
time = float(1)
action = animchange
target = hero
value = run
valueBefore = walk
)");
    TriggerList triggers("kelvane.triggers", *library_);
    // Walk is mid-loop, so the change to run must wait as pendingSprite.
    walk_->currentFrame = 2;
    EXPECT_EQ(Run(triggers, {1.0f}, scene_.get()), "EXECUTING: change\n");
    EXPECT_EQ(hero_->sprite, walk_);
    EXPECT_EQ(hero_->pendingSprite, run_);

    // Reverted before the switch happened: the pending sprite is dropped.
    walk_->frameTime = 0.5f;
    EXPECT_EQ(Run(triggers, {0.5f}, scene_.get()), "REVERTING: change\n");
    EXPECT_EQ(hero_->sprite, walk_);
    EXPECT_EQ(hero_->pendingSprite, nullptr);
    // Reverting resets walk to frame 1, the value of walk.startid, with no time into the frame.
    EXPECT_EQ(walk_->currentFrame, 1u);
    EXPECT_EQ(walk_->frameTime, 0.0f);

    // Executed, switched at the loop's end, then reverted: walk again at once.
    Run(triggers, {1.0f}, scene_.get());
    EXPECT_EQ(hero_->pendingSprite, run_);
    // Stands in for the switch at the loop's end by setting the sprites directly.
    hero_->sprite = run_;
    hero_->pendingSprite = nullptr;
    run_->currentFrame = 3;
    EXPECT_EQ(Run(triggers, {0.0f}, scene_.get()), "REVERTING: change\n");
    EXPECT_EQ(hero_->sprite, walk_);
    EXPECT_EQ(walk_->currentFrame, 1u);
    // Reverting restores walk but leaves run's frame as it was.
    EXPECT_EQ(run_->currentFrame, 3u);
}

TEST_F(TriggerListTest, MissingPiecesStillLogAndToggle)
{
    // The numbered triggersN keys list triggers too; triggers3 holds an int, not a name.
    WriteData("kelvane.triggers", R"(
triggers0 = noTarget
triggers1 = noSprite
triggers2 = noBefore
triggers3 = int(4)
[noTarget]
time = float(1)
action = animchange
value = run
valueBefore = walk
[noSprite]
time = float(1)
action = animchange
target = hero
value = fly
valueBefore = swim
[noBefore]
time = float(1)
action = animchange
target = hero
value = int(1)
)");
    morv::test::LogCapture log;
    TriggerList triggers("kelvane.triggers", *library_);
    EXPECT_EQ(log.Text(),
              "Kelvane: \"triggers3\" in \"kelvane.triggers\" is listed as a trigger but holds no name; skipped\n");
    // Only the skipped entry is dropped; triggers with unknown targets or sprites are still kept.
    ASSERT_EQ(triggers.Triggers().size(), 3u);
    EXPECT_EQ(triggers.Triggers()[0].target, "");

    EXPECT_EQ(Run(triggers, {1.0f}, scene_.get()), "EXECUTING: noTarget\nEXECUTING: noSprite\nEXECUTING: noBefore\n");
    // The names fly, swim and int(1) match no sprite, so nothing becomes pending.
    EXPECT_EQ(hero_->pendingSprite, nullptr);
    EXPECT_EQ(Run(triggers, {0.0f}, scene_.get()), "REVERTING: noTarget\nREVERTING: noSprite\nREVERTING: noBefore\n");
    EXPECT_EQ(hero_->sprite, walk_);
    // Without a scene nothing is looked up.
    EXPECT_EQ(Run(triggers, {1.0f}, nullptr), "EXECUTING: noTarget\nEXECUTING: noSprite\nEXECUTING: noBefore\n");

    // A file that cannot be read gives no triggers.
    TriggerList none("absent.triggers", *library_);
    EXPECT_TRUE(none.Triggers().empty());
}

} // namespace
