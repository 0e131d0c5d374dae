/*
 * Checks that the layered sprite renderer draws the entities added since the last Draw sorted by
 * layer, with each entity's own uniform values, and skips entities without a sprite. It also
 * checks that particles are emitted at drawn entities and drawn after the sprites, and that each
 * Draw empties the lists. Every test uses one four-frame "strip" sprite built by SpriteLibrary
 * from a 64 x 16 image, then reads what the recording device and shader variables captured.
 * TearDown frees the renderer and then the library's textures while the engine still runs.
 */
#include "scene/LayeredSpriteRenderer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <morv/Configuration.h>

#include "scene/Camera.h"
#include "scene/Entity.h"
#include "scene/SpriteLibrary.h"

#include "SceneFixture.h"

namespace
{

using Values = std::vector<std::string>;
using namespace morv::gpu;

// Cache names of the sprite shaders; Recorded reads their variables under these names.
const char *const kVs = "shaders/layered_sprite_vs.glsl";
const char *const kPs = "shaders/layered_sprite_ps.glsl";

class RendererTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteShaders();
        WriteData("strip.png", "64 16");
        // Four frames over a 64 pixel wide image: each frame is 64 / 4 = 16 wide and 16 high,
        // which is the uSpriteSize the first test expects.
        library_ = std::make_unique<SpriteLibrary>(morv::Configuration(R"(
assets.s.strip = x
spritedef.s.strip.src = strip.png
spritedef.s.strip.numframes = uint(4)
)"));
        renderer_ = std::make_unique<LayeredSpriteRenderer>();
        strip_ = library_->GetGroup("s")->Find("strip");
    }
    // Steps run in reverse order of SetUp, so the textures are released before
    // SceneFixture::TearDown terminates the engine.
    void TearDown() override
    {
        renderer_.reset();
        library_->ReleaseTextures();
        library_.reset();
        SceneFixture::TearDown();
    }

    // Only sprite, layer and x are set; the tests use x as a tag that tells the entities apart in
    // the recorded uSpritePosition values, and the other fields keep Entity's defaults.
    Entity MakeEntity(float layer, float x)
    {
        Entity entity;
        entity.sprite = strip_;
        entity.layer = layer;
        entity.x = x;
        return entity;
    }

    std::unique_ptr<SpriteLibrary> library_;
    std::unique_ptr<LayeredSpriteRenderer> renderer_;
    SpriteDef *strip_ = nullptr;
};

TEST_F(RendererTest, DrawsLayersInAscendingOrderWithEachEntitysValues)
{
    // Layers 1, 0.5, 2, 1, 1.5 and 0.5 with x tags 1 to 6; sorted this gives b, a, d, e, c, where
    // a and d share layer 1 and keep the order they were added in.
    Entity a = MakeEntity(1.0f, 1), b = MakeEntity(0.5f, 2), c = MakeEntity(2.0f, 3), d = MakeEntity(1.0f, 4),
           e = MakeEntity(1.5f, 5), none = MakeEntity(0.5f, 6);
    // No sprite but a particle rate, so it must neither be drawn nor emit particles.
    none.sprite = nullptr;
    none.particleRate = 5;
    d.scale = 2.0f;
    d.alpha = 0.5f;
    strip_->currentFrame = 2;
    for (Entity *entity : {&a, &b, &c, &d, &e, &none})
        renderer_->AddToLayer(entity);
    // Recorded as uParallaxScale 0.25, that is 250 / 1000.
    renderer_->Parallax() = 250.0f;
    // Position (10, -20) and scale 1.5, as the uCameraPosition and uCameraScale checks show.
    Camera camera{10.0f, -20.0f, 1.5f};
    renderer_->Draw(&camera);

    // Frame-wide uniforms are set exactly once per Draw; the screen size is 1920 x 1080, not the
    // fixture's 640 x 480 context.
    EXPECT_EQ(Recorded(kVs, "uScreenSize"), Values{"vec2(1920, 1080)"});
    EXPECT_EQ(Recorded(kVs, "uParallaxScale"), Values{"float(0.25)"});
    EXPECT_EQ(Recorded(kVs, "uCameraPosition"), Values{"vec2(10, -20)"});
    EXPECT_EQ(Recorded(kVs, "uCameraScale"), Values{"float(1.5)"});
    // The layer is set once per distinct layer, not once per entity; "none" shares 0.5 with b and
    // adds nothing.
    EXPECT_EQ(Recorded(kVs, "uSpriteLayer"), (Values{"float(0.5)", "float(1)", "float(1.5)", "float(2)"}));
    EXPECT_EQ(Recorded(kVs, "uSpritePosition"),
              (Values{"vec2(2, 0)", "vec2(1, 0)", "vec2(4, 0)", "vec2(5, 0)", "vec2(3, 0)"}));
    // Per-sprite uniforms are set five times, once for each of the six entities except "none".
    EXPECT_EQ(Recorded(kVs, "uSpriteSize"), Values(5, "vec2(16, 16)"));
    EXPECT_EQ(Recorded(kVs, "uSpriteScale"), (Values{"float(1)", "float(1)", "float(2)", "float(1)", "float(1)"}));
    EXPECT_EQ(Recorded(kVs, "uSpriteNumFrames"), Values(5, "float(4)"));
    EXPECT_EQ(Recorded(kVs, "uSpriteCurrentFrame"), Values(5, "float(2)"));
    EXPECT_EQ(Recorded(kPs, "uTexInput"), Values(5, "int(0)"));
    EXPECT_EQ(Recorded(kPs, "uSpriteAlpha"), (Values{"float(1)", "float(1)", "float(0.5)", "float(1)", "float(1)"}));
    // One clear, then one DrawIndexed of 6 per drawn entity, and no particle draw because nothing
    // emitted.
    EXPECT_EQ(Device().calls, (Values{"Clear 0 0 0 0 0", "DrawIndexed 6", "DrawIndexed 6", "DrawIndexed 6",
                                      "DrawIndexed 6", "DrawIndexed 6"}));
    EXPECT_EQ(Device().textures.at(0), strip_->texture);
    // After Draw no pipeline is bound and alpha blending stays enabled.
    EXPECT_EQ(Device().pipeline, nullptr);
    EXPECT_TRUE(Device().blend.enabled);
    EXPECT_EQ(Device().blend.source, EBlendFactor::SrcAlpha);
    EXPECT_EQ(Device().blend.destination, EBlendFactor::OneMinusSrcAlpha);
    // The entity without a sprite emitted nothing.
    EXPECT_EQ(renderer_->Particles().LiveCount(), 0u);

    // The lists were emptied: the next frame draws nothing but clears.
    Device().calls.clear();
    // Nothing was added since the last Draw.
    renderer_->Draw(&camera);
    EXPECT_EQ(Device().calls, Values{"Clear 0 0 0 0 0"});
}

// Layers 3, NaN, -1 and 3 with tags 1 to 4: c comes first, then a and d in the order they were
// added, and b with its NaN layer last.
TEST_F(RendererTest, OrderFollowsTheLayersFrameAfterFrameWithNoNumberLast)
{
    Entity a = MakeEntity(3.0f, 1), b = MakeEntity(std::nanf(""), 2), c = MakeEntity(-1.0f, 3), d = MakeEntity(3.0f, 4);
    auto frame = [&] {
        // Recorded returns a reference, so clearing it makes each frame return only its own draws.
        Recorded(kVs, "uSpritePosition").clear();
        for (Entity *entity : {&a, &b, &c, &d})
            renderer_->AddToLayer(entity);
        // A null camera is accepted.
        renderer_->Draw(nullptr);
        return Recorded(kVs, "uSpritePosition");
    };
    const Values sorted{"vec2(3, 0)", "vec2(1, 0)", "vec2(4, 0)", "vec2(2, 0)"};
    EXPECT_EQ(frame(), sorted);
    // The same entities on the same layers: the same order.
    EXPECT_EQ(frame(), sorted);
    // A layer changed: the order follows.
    a.layer = -2.0f;
    // a now has layer -2, below c's -1, so it moves to the front.
    EXPECT_EQ(frame(), (Values{"vec2(1, 0)", "vec2(3, 0)", "vec2(4, 0)", "vec2(2, 0)"}));
}

// Checks that particles start at the drawn entity's position and that the particle draw comes
// after the sprite draws.
TEST_F(RendererTest, EmitsParticlesAtEachDrawnEntityAndDrawsThemAfterTheSprites)
{
    Entity spray = MakeEntity(0.0f, 7);
    spray.y = -3;
    // Rate 3: after one Draw exactly three particles are live, all at (7, -3).
    spray.particleRate = 3;
    renderer_->AddToLayer(&spray);
    renderer_->Draw(nullptr);
    ParticleSystem &particles = renderer_->Particles();
    EXPECT_EQ(particles.LiveCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(particles.At(i).x, 7.0f);
        EXPECT_EQ(particles.At(i).y, -3.0f);
    }
    // The particles go out as one DrawIndexedInstanced call after the single sprite's DrawIndexed.
    EXPECT_EQ(Device().calls, (Values{"Clear 0 0 0 0 0", "DrawIndexed 6", "DrawIndexedInstanced 3 6"}));
    // A null camera draws as the default one.
    EXPECT_EQ(Recorded(kVs, "uCameraScale"), Values{"float(1)"});
    // With no camera the scale is 1; the parallax was never set here and is recorded as 1e-06.
    EXPECT_EQ(Recorded(kVs, "uParallaxScale"), Values{"float(1e-06)"});

    // With no entities the particles are still drawn.
    Device().calls.clear();
    // No entity was added, yet the particles still live from the previous frame are drawn.
    renderer_->Draw(nullptr);
    EXPECT_EQ(Device().calls, (Values{"Clear 0 0 0 0 0", "DrawIndexedInstanced 3 6"}));
}

} // namespace
