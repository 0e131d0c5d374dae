// Sprites and particles drawn in a staged run (the OpenGL platform and the
// GLSL and PNG loaders) with the shaders of data/shaders, read back from a
// render target of the window's size. The screen is 192 x 108 pixels: ten
// sprite units per pixel.

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

#include "GlErrorCheck.h"

#include "scene/Camera.h"
#include "scene/Entity.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"

#include "TemporaryDirectory.h"

namespace
{

using morv::Configuration;
using morv::Engine;
using namespace morv::gpu;
using Rgba = std::array<int, 4>;

constexpr int kWidth = 192;
constexpr int kHeight = 108;

std::unique_ptr<morv::test::RunDirectory> s_run;
std::set<std::string> s_images;
// Shaders of single tests, released with the others.
std::set<std::string> s_shaders;

const char *const kShaders[] = {"layered_sprite_vs.glsl", "layered_sprite_ps.glsl", "layered_particle_vs.glsl",
                                "layered_particle_ps.glsl"};

// One staged run with a window and the shaders for the whole process, in a
// temporary directory.
class GlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_run = std::make_unique<morv::test::RunDirectory>("morv-scene-gl");
        ASSERT_FALSE(s_run->Root().empty());
        s_run->LinkStagedPlugins(MORV_STAGE_DIR);
        s_run->MakeDirectory("data/shaders");
        for (const char *shader : kShaders)
            std::filesystem::copy_file(std::string(SHADER_DIR) + "/" + shader, std::string("data/shaders/") + shader);
        const morv::StartResult started = Engine::Initialize("gl44-glfw");
        ASSERT_TRUE(started) << started.message;
        ASSERT_NE(Engine::gFilesystem, nullptr);
        const morv::StartResult context = Engine::CreateContext(kWidth, kHeight, false);
        ASSERT_TRUE(context) << context.message;

        // The shaders compile and link without a message, each for its stage.
        testing::internal::CaptureStdout();
        for (const char *shader : kShaders)
        {
            IShader *loaded = Engine::gCache->Get<IShader>(std::string("shaders/") + shader);
            ASSERT_NE(loaded, nullptr) << shader;
            const bool vertex = std::string(shader).find("_vs") != std::string::npos;
            EXPECT_EQ(loaded->GetType(), vertex ? EShaderType::Vertex : EShaderType::Pixel) << shader;
        }
        LayeredSpriteRenderer renderer;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }

    void TearDown() override
    {
        if (Engine::gCache)
        {
            for (const char *shader : kShaders)
                delete Engine::gCache->Get<IShader>(std::string("shaders/") + shader);
            for (const std::string &shader : s_shaders)
                delete Engine::gCache->Get<IShader>(shader);
            for (const std::string &image : s_images)
                delete Engine::gCache->Get<morv::Pixmap>(image);
        }
        Engine::Terminate();
        s_run.reset();
    }
};

const auto *const s_environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

class SceneGlTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    void SetUp() override
    {
        ASSERT_NE(Engine::gGraphicsDevice, nullptr);
        IGraphicsDevice *device = Engine::gGraphicsDevice;
        target_.reset(device->CreateTexture());
        TextureDesc desc;
        desc.type = ETextureType::Texture2D;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.levels = 1;
        desc.format = ETextureFormat::RGBA8;
        target_->Allocate(desc);
        renderTarget_.reset(device->CreateRenderTarget());
        renderTarget_->Attach(kColorAttachment0, target_->GetImage(0, 0));
        device->SetRenderTarget(renderTarget_.get());
        renderer_ = std::make_unique<LayeredSpriteRenderer>();
    }

    void TearDown() override
    {
        Engine::gGraphicsDevice->SetRenderTarget(nullptr);
        renderer_.reset();
        if (library_)
            library_->ReleaseTextures();
        library_.reset();
        renderTarget_.reset();
        target_.reset();
    }

    // A PNG of the size made of equally wide vertical bands of the colours
    // (0xRRGGBBAA), left to right. The cache keeps the first image of a name
    // for the whole process.
    static void WriteImage(const std::string &name, unsigned width, unsigned height,
                           const std::vector<uint32_t> &colours)
    {
        if (!s_images.insert(name).second)
            return;
        std::vector<unsigned char> texels(size_t(width) * height * 4);
        for (unsigned y = 0; y < height; ++y)
        {
            for (unsigned x = 0; x < width; ++x)
            {
                const uint32_t colour = colours[size_t(x) * colours.size() / width];
                for (int channel = 0; channel < 4; ++channel)
                    texels[(size_t(y) * width + x) * 4 + channel] =
                        static_cast<unsigned char>(colour >> (24 - 8 * channel));
            }
        }
        ASSERT_EQ(lodepng_encode32_file((s_run->Root() / "data" / name).c_str(), texels.data(), width, height), 0u);
    }

    void MakeLibrary(const std::string &assets) { library_ = std::make_unique<SpriteLibrary>(Configuration(assets)); }
    SpriteDef *Sprite(const std::string &name) { return library_->GetGroup("s")->Find(name); }

    Entity Place(const std::string &sprite, float layer, float x, float y)
    {
        Entity entity;
        entity.sprite = Sprite(sprite);
        entity.layer = layer;
        entity.x = x;
        entity.y = y;
        return entity;
    }

    // Reads the frame back; (x, y) in pixels from the bottom left.
    void ReadBack()
    {
        ImageRegion region;
        region.format = ETextureFormat::RGBA8;
        pixels_.assign(size_t(kWidth) * kHeight * 4, 0);
        target_->GetImage(0, 0)->Download(region, int(pixels_.size()), pixels_.data());
    }
    Rgba Pixel(int x, int y) const
    {
        const unsigned char *p = pixels_.data() + (size_t(y) * kWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    // Centre, in pixels, of the pixels of row y whose red, green or blue is
    // above half; -1 when none.
    double RunCentre(int y, int channel) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
        {
            if (Pixel(x, y)[channel] > 127)
            {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    }

    std::unique_ptr<ITexture> target_;
    std::unique_ptr<IRenderTarget> renderTarget_;
    std::unique_ptr<LayeredSpriteRenderer> renderer_;
    std::unique_ptr<SpriteLibrary> library_;
    std::vector<unsigned char> pixels_;
    Camera camera_;
};

void ExpectNear(const Rgba &actual, const Rgba &expected, int tolerance = 2)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "channel " << c;
}

const Rgba kRed{255, 0, 0, 255};
const Rgba kGreen{0, 255, 0, 255};
const Rgba kBlue{0, 0, 255, 255};
const Rgba kWhite{255, 255, 255, 255};
const Rgba kClear{0, 0, 0, 0};

TEST_F(SceneGlTest, HigherLayersCoverLowerOnesWhateverTheSceneOrder)
{
    WriteImage("red80.png", 80, 80, {0xff0000ff});
    WriteImage("blue120.png", 120, 120, {0x0000ffff});
    MakeLibrary(
        "assets.s.red = x\nspritedef.s.red.src = red80.png\nassets.s.blue = x\nspritedef.s.blue.src = blue120.png\n");
    const Configuration scenes(R"(
[s]
entities0 = top
entities1 = bottom
top.sprite = red
top.layer = float(1)
bottom.sprite = blue
bottom.layer = float(0.5)
)");
    Scene scene("s", *library_, scenes, &camera_);
    scene.UpdateAndDraw(0.0f, *renderer_);
    ReadBack();
    ExpectNear(Pixel(96, 54), kRed);
    // 50 units right of the centre: outside the red sprite, inside the blue one.
    ExpectNear(Pixel(101, 54), kBlue);
    ExpectNear(Pixel(96, 59), kBlue);
    ExpectNear(Pixel(5, 5), kClear);
    ExpectNear(Pixel(103, 54), kClear);
}

TEST_F(SceneGlTest, ShowsTheCurrentFrameOfTheStripAndItsSize)
{
    WriteImage("strip.png", 400, 100, {0xff0000ff, 0x00ff00ff, 0x0000ffff, 0xffffffff});
    MakeLibrary("assets.s.strip = x\nspritedef.s.strip.src = strip.png\nspritedef.s.strip.numframes = uint(4)\n");
    const Rgba frames[] = {kRed, kGreen, kBlue, kWhite};
    for (uint32_t frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        Sprite("strip")->currentFrame = frame;
        Entity entity = Place("strip", 0, 0, 0);
        renderer_->AddToLayer(&entity);
        renderer_->Draw(&camera_);
        ReadBack();
        // One frame is 100 units: pixels 91 to 100 and 49 to 58.
        for (int x : {91, 95, 100})
            for (int y : {49, 54, 58})
                ExpectNear(Pixel(x, y), frames[frame]);
        ExpectNear(Pixel(89, 54), kClear);
        ExpectNear(Pixel(102, 54), kClear);
        ExpectNear(Pixel(96, 47), kClear);
        ExpectNear(Pixel(96, 60), kClear);
    }
}

TEST_F(SceneGlTest, ScaleAndPositionPlaceTheSpriteInSpriteUnits)
{
    WriteImage("green40x20.png", 40, 20, {0x00ff00ff});
    MakeLibrary("assets.s.green = x\nspritedef.s.green.src = green40x20.png\n");
    // 40 x 20 units at scale 3: 120 x 60 units centred on (-500, 300), so
    // pixels 40 to 51 across and 81 to 86 up.
    Entity entity = Place("green", 0, -500, 300);
    entity.scale = 3;
    renderer_->AddToLayer(&entity);
    renderer_->Draw(&camera_);
    ReadBack();
    ExpectNear(Pixel(40, 81), kGreen);
    ExpectNear(Pixel(51, 86), kGreen);
    ExpectNear(Pixel(38, 83), kClear);
    ExpectNear(Pixel(53, 83), kClear);
    ExpectNear(Pixel(45, 79), kClear);
    ExpectNear(Pixel(45, 88), kClear);
}

TEST_F(SceneGlTest, OpacityBlendsOverWhatIsBelow)
{
    WriteImage("red100.png", 100, 100, {0xff0000ff});
    WriteImage("white200.png", 200, 200, {0xffffffff});
    MakeLibrary("assets.s.red = x\nspritedef.s.red.src = red100.png\nassets.s.white = x\nspritedef.s.white.src = "
                "white200.png\n");
    Entity below = Place("red", 0, 0, 0);
    Entity above = Place("white", 1, 0, 0);
    above.alpha = 0.5f;
    renderer_->AddToLayer(&above);
    renderer_->AddToLayer(&below);
    renderer_->Draw(&camera_);
    ReadBack();
    // Alpha blends by the same factors: 0.5 x 0.5 + 1 x 0.5 over red, 0.5 x 0.5 over nothing.
    ExpectNear(Pixel(96, 54), Rgba{255, 128, 128, 191});
    ExpectNear(Pixel(104, 54), Rgba{128, 128, 128, 64});
}

TEST_F(SceneGlTest, TheCameraMovesLayersFurtherBackLess)
{
    WriteImage("red100.png", 100, 100, {0xff0000ff});
    WriteImage("green100.png", 100, 100, {0x00ff00ff});
    WriteImage("blue100.png", 100, 100, {0x0000ffff});
    MakeLibrary("assets.s.red = x\nspritedef.s.red.src = red100.png\nassets.s.green = x\nspritedef.s.green.src = "
                "green100.png\nassets.s.blue = x\nspritedef.s.blue.src = blue100.png\n");
    Entity middle = Place("red", 1, 0, 300);
    Entity back = Place("green", 0, 0, 0);
    Entity front = Place("blue", 2, 0, -300);
    // Parallax 500: the shaders get 0.5, so layer 0 follows the camera by
    // 0.5, layer 1 by 1 and layer 2 by 1.5.
    renderer_->Parallax() = 500.0f;
    auto centres = [&](float cameraX) {
        camera_.x = cameraX;
        for (Entity *entity : {&middle, &back, &front})
            renderer_->AddToLayer(entity);
        renderer_->Draw(&camera_);
        ReadBack();
        return std::array<double, 3>{RunCentre(84, 0), RunCentre(54, 1), RunCentre(24, 2)};
    };
    const auto still = centres(0.0f);
    const auto moved = centres(200.0f);
    for (double centre : still)
        EXPECT_NEAR(centre, 95.5, 0.6);
    EXPECT_NEAR(moved[0] - still[0], -20.0, 0.6);
    EXPECT_NEAR(moved[1] - still[1], -10.0, 0.6);
    EXPECT_NEAR(moved[2] - still[2], -30.0, 0.6);

    // Without parallax every layer moves with the camera.
    renderer_->Parallax() = 0.0f;
    const auto flat = centres(200.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(flat[i] - still[i], -20.0, 0.6) << i;
}

TEST_F(SceneGlTest, ParticlesFadeWithAgeAndDeadOnesAreInvisible)
{
    ParticleSystem &particles = renderer_->Particles();
    particles.Seed(3);
    // At the centres of pixels (96, 54) and (56, 54).
    particles.Emit(5, 5);
    particles.Emit(-395, 5);
    for (uint32_t i = 0; i < 2; ++i)
    {
        particles.At(i).velocityX = 0;
        particles.At(i).velocityY = 0;
        particles.At(i).lifetime = 2.0f;
    }
    particles.Advance(0.0f);
    renderer_->Draw(&camera_);
    ReadBack();
    // Radius 4 units at the particles' scale: less than a pixel around the centre.
    ExpectNear(Pixel(96, 54), kWhite);
    ExpectNear(Pixel(56, 54), kWhite);
    ExpectNear(Pixel(90, 54), kClear);

    particles.At(0).age = 1.0f;
    particles.At(1).age = 3.0f;
    particles.Advance(0.0f);
    ASSERT_EQ(particles.LiveCount(), 1u);
    renderer_->Draw(&camera_);
    ReadBack();
    // Half its life gone: half its alpha.
    ExpectNear(Pixel(96, 54), Rgba{128, 128, 128, 64});
    ExpectNear(Pixel(56, 54), kClear);

    particles.Reset();
    renderer_->Draw(&camera_);
    ReadBack();
    ExpectNear(Pixel(96, 54), kClear);
}

// Each mode by its formula, at full and half opacity, over an opaque colour
// below: alpha mixes, add sums, multiply multiplies, screen inverts the
// product of the inverses; a texel with alpha 0 leaves what is below.
TEST_F(SceneGlTest, BlendModesFollowTheirFormulas)
{
    WriteImage("below.png", 8, 8, {0xc86432ff});
    WriteImage("above-grey.png", 8, 8, {0x808080ff});
    WriteImage("above-mix.png", 8, 8, {0x80ff00ff});
    WriteImage("above-screen.png", 8, 8, {0x8000ffff});
    // Left half opaque, right half transparent white.
    WriteImage("above-edge.png", 8, 8, {0x80ff00ff, 0xffffff00});
    WriteImage("grey-below.png", 8, 8, {0x808080ff});
    MakeLibrary("assets.s.below = x\nspritedef.s.below.src = below.png\n"
                "assets.s.greybelow = x\nspritedef.s.greybelow.src = grey-below.png\n"
                "assets.s.grey = x\nspritedef.s.grey.src = above-grey.png\n"
                "assets.s.mix = x\nspritedef.s.mix.src = above-mix.png\n"
                "assets.s.screen = x\nspritedef.s.screen.src = above-screen.png\n"
                "assets.s.edge = x\nspritedef.s.edge.src = above-edge.png\n");
    struct Case
    {
        const char *below;
        const char *above;
        BlendMode mode;
        float alpha;
        Rgba expected;
    };
    const Case cases[] = {
        {"greybelow", "grey", BlendMode::Add, 1.0f, {255, 255, 255, 255}},
        {"greybelow", "grey", BlendMode::Add, 0.5f, {192, 192, 192, 255}},
        {"below", "mix", BlendMode::Alpha, 0.5f, {164, 178, 25, 255}},
        // 200 x 128/255, 100 x 1, 50 x 0; at half: below x (0.5 + 0.5 x above).
        {"below", "mix", BlendMode::Multiply, 1.0f, {100, 100, 0, 255}},
        {"below", "mix", BlendMode::Multiply, 0.5f, {150, 100, 25, 255}},
        // 200 + 128 - 200 x 128/255, 100 + 0, 50 + 255 - 50; at half: below + 0.5 x above x (1 - below).
        {"below", "screen", BlendMode::Screen, 1.0f, {228, 100, 255, 255}},
        {"below", "screen", BlendMode::Screen, 0.5f, {214, 100, 152, 255}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(std::string(c.above) + " by " + BlendModeName(c.mode) + " at " + std::to_string(c.alpha));
        Entity below = Place(c.below, 0, 0, 0);
        below.scale = 30;
        Entity above = Place(c.above, 1, 0, 0);
        above.scale = 10;
        above.alpha = c.alpha;
        above.blend = c.mode;
        renderer_->AddToLayer(&below);
        renderer_->AddToLayer(&above);
        renderer_->Draw(&camera_);
        ReadBack();
        // The window shows colour only; alpha differs by mode.
        Rgba colour = Pixel(96, 54);
        colour[3] = 255;
        ExpectNear(colour, c.expected);
    }

    // Where the texel is transparent, multiply and screen change nothing.
    for (BlendMode mode : {BlendMode::Multiply, BlendMode::Screen, BlendMode::Add})
    {
        SCOPED_TRACE(BlendModeName(mode));
        Entity below = Place("below", 0, 0, 0);
        below.scale = 30;
        Entity above = Place("edge", 1, 0, 0);
        above.scale = 20;
        above.blend = mode;
        renderer_->AddToLayer(&below);
        renderer_->AddToLayer(&above);
        renderer_->Draw(&camera_);
        ReadBack();
        Rgba colour = Pixel(100, 54);
        colour[3] = 255;
        ExpectNear(colour, Rgba{200, 100, 50, 255});
    }
}

// An entity with its own pixel shader draws with it, on its quad or over the
// whole frame at its layer; the others keep the sprite shader. The shader's
// own floats and the built-ins reach it.
TEST_F(SceneGlTest, EntitiesDrawWithTheirOwnShaderAtTheirLayer)
{
    auto writeShader = [](const std::string &name, const std::string &body) {
        std::ofstream(s_run->Root() / "data" / "shaders" / name)
            << "#version 440 core\n#pragma stage pixel\nuniform sampler2D uTexInput;\nuniform float uLevel;\n"
               "uniform vec2 uResolution;\nin vec2 vUv;\nlayout(location = 0) out vec4 fragColor;\n"
            << body;
    };
    s_shaders.insert("shaders/wash_test.glsl");
    s_shaders.insert("shaders/swap_test.glsl");
    writeShader("wash_test.glsl", "void main() { fragColor = vec4(uLevel, uResolution.x / 1000.0, 1.0, 1.0); }\n");
    writeShader("swap_test.glsl", "void main() { fragColor = texture(uTexInput, vUv).gbra; }\n");
    WriteImage("red100.png", 100, 100, {0xff0000ff});
    WriteImage("green100.png", 100, 100, {0x00ff00ff});
    MakeLibrary("assets.s.red = x\nspritedef.s.red.src = red100.png\nassets.s.green = x\nspritedef.s.green.src = "
                "green100.png\n");
    const EffectPipeline *wash = renderer_->Effects().Get("shaders/wash_test.glsl", true);
    const EffectPipeline *swap = renderer_->Effects().Get("shaders/swap_test.glsl", false);
    ASSERT_NE(wash, nullptr);
    ASSERT_NE(swap, nullptr);
    ASSERT_EQ(renderer_->Uniforms().TrackValues().count("uLevel"), 1u);
    *renderer_->Uniforms().TrackValue("uLevel") = 0.5f;
    renderer_->Uniforms().resolution = glm::vec2(kWidth, kHeight);

    Entity below = Place("red", 0, -300, 0);
    Entity effect;
    effect.layer = 1;
    effect.fullscreen = true;
    effect.effect = wash;
    Entity plain = Place("green", 2, 0, 0);
    Entity swapped = Place("green", 2, 300, 0);
    swapped.effect = swap;
    for (Entity *entity : {&swapped, &plain, &effect, &below})
        renderer_->AddToLayer(entity);
    renderer_->Draw(&camera_);
    ReadBack();
    const Rgba washed{128, 49, 255, 255};
    ExpectNear(Pixel(66, 54), washed);
    ExpectNear(Pixel(5, 100), washed);
    ExpectNear(Pixel(96, 54), kGreen);
    // Green's channels moved one to the left: red.
    ExpectNear(Pixel(126, 54), kRed);
}

} // namespace
