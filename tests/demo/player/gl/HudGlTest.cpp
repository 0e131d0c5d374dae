// The author's overlay drawn for real in a staged run (the OpenGL platform
// under Xvfb) into a render target, read back and read as text again, cell by
// cell against the font.

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include <morv/Engine.h>
#include <morv/Gpu.h>

#include "GlErrorCheck.h"

#include "Hud.h"
#include "HudFont.h"
#include "TemporaryDirectory.h"

using namespace kelvane;

namespace
{

using morv::Engine;
using namespace morv::gpu;
using Rgba = std::array<int, 4>;

std::unique_ptr<morv::test::RunDirectory> s_run;
// Text at twice the font's size.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

class GlEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_run = std::make_unique<morv::test::RunDirectory>("morv-hud-gl");
        ASSERT_FALSE(s_run->Root().empty());
        s_run->LinkStagedPlugins(MORV_STAGE_DIR);
        s_run->MakeDirectory("data");
        const morv::StartResult started = Engine::Initialize("gl44-glfw");
        ASSERT_TRUE(started) << started.message;
        // Drawing goes to the window's viewport, whatever the target: every
        // target here has the window's size.
        const morv::StartResult context = Engine::CreateContext(kWidth, kHeight, false);
        ASSERT_TRUE(context) << context.message;
    }

    void TearDown() override
    {
        Engine::Terminate();
        s_run.reset();
    }
};

const auto *const s_environment = ::testing::AddGlobalTestEnvironment(new GlEnvironment);

const Rgba kBackground = {40, 120, 200, 255};

class HudGlTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    // Clears a target of that size to the background, draws the overlay with
    // the status over it and reads it back.
    void DrawAndRead(int width, int height, const FrameStatus &status, const HudState &state)
    {
        ASSERT_NE(Engine::gGraphicsDevice, nullptr);
        IGraphicsDevice *device = Engine::gGraphicsDevice;
        width_ = width;
        height_ = height;
        std::unique_ptr<ITexture> texture(device->CreateTexture());
        TextureDesc desc;
        desc.type = ETextureType::Texture2D;
        desc.width = static_cast<unsigned>(width);
        desc.height = static_cast<unsigned>(height);
        desc.levels = 1;
        desc.format = ETextureFormat::RGBA8;
        texture->Allocate(desc);
        std::unique_ptr<IRenderTarget> target(device->CreateRenderTarget());
        target->Attach(kColorAttachment0, texture->GetImage(0, 0));
        device->SetRenderTarget(target.get());
        device->Clear(glm::vec4(kBackground[0] / 255.0f, kBackground[1] / 255.0f, kBackground[2] / 255.0f, 1.0f), 1.0f);
        {
            Hud hud(device, width, height);
            hud.SetState(state);
            hud.SetVisible(!hidden_);
            hud.Draw(status);
        }
        device->SetRenderTarget(nullptr);
        ImageRegion region;
        region.format = ETextureFormat::RGBA8;
        pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
        texture->GetImage(0, 0)->Download(region, static_cast<int>(pixels_.size()), pixels_.data());
    }

    // (x, y) in pixels from the top left.
    Rgba Pixel(int x, int y) const
    {
        const unsigned char *p = pixels_.data() + (static_cast<size_t>(height_ - 1 - y) * width_ + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }

    // The character whose ink matches the cell at (column, row) exactly, '\0'
    // when none does. Ink is white or the highlight colour; the rest is
    // the darkened background.
    char ReadCell(int column, int row, int scale) const
    {
        const int left = (Hud::kMargin + column * Hud::kCellWidth) * scale;
        const int top = (Hud::kMargin + row * Hud::kCellHeight) * scale;
        for (int character = 32; character <= 126; ++character)
        {
            bool same = true;
            for (int y = 0; y < HudFont::kHeight * scale && same; ++y)
                for (int x = 0; x < HudFont::kWidth * scale && same; ++x)
                {
                    const bool ink = Pixel(left + x, top + y)[0] > 200;
                    same = ink == HudFont::Ink(static_cast<unsigned char>(character), x / scale, y / scale);
                }
            if (same)
                return static_cast<char>(character);
        }
        return '\0';
    }

    std::string ReadLine(int row, size_t length, int scale) const
    {
        std::string text;
        for (size_t column = 0; column < length; ++column)
            text += ReadCell(static_cast<int>(column), row, scale);
        return text;
    }

    // Draw with the status hidden.
    bool hidden_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<unsigned char> pixels_;
};

TEST_F(HudGlTest, ShowsTheStatusAsText)
{
    FrameStatus status;
    status.time = 83.5f;
    status.row = 83.5f * 16.0f;
    status.tempo = 120.0f;
    status.sceneIndex = 1;
    status.sceneName = "scene2";
    HudState state;
    state.frameTime = 1.0 / 60.0;
    state.paused = true;
    state.loopBegin = 80.0;
    state.loopEnd = 84.0;
    const std::vector<std::string> expected = {"1:23.500  bar 42.4  row 1336", "120 bpm  scene 1 scene2",
                                               "16.7 ms  60 fps", "paused  loop 41.1-43.1"};
    ASSERT_EQ(Hud::Lines(status, state), expected);

    DrawAndRead(kWidth, kHeight, status, state);
    const int scale = Hud::Scale(kHeight);
    ASSERT_EQ(scale, 2);
    for (size_t row = 0; row < expected.size(); ++row)
        EXPECT_EQ(ReadLine(static_cast<int>(row), expected[row].size(), scale), expected[row]);

    // The panel darkens what lies under it; the rest of the frame is as it was.
    const Rgba under = Pixel(1, 1);
    EXPECT_LT(under[2], kBackground[2] - 60) << "panel";
    EXPECT_GT(under[2], 20) << "the panel lets the picture show through";
    EXPECT_EQ(Pixel(kWidth - 1, kHeight - 1), kBackground);
    EXPECT_EQ(Pixel(kWidth / 2, kHeight / 2), kBackground);
}

TEST_F(HudGlTest, ShowsAnyByteOfASceneName)
{
    FrameStatus status;
    status.tempo = 0.0f;
    status.sceneIndex = -1;
    const std::vector<std::string> lines = Hud::Lines(status, HudState());
    EXPECT_EQ(lines[0], "0:00.000  no tempo");
    EXPECT_EQ(lines[1], "0 bpm  scene -1 (none)");
    EXPECT_EQ(lines.size(), 3u) << "no transport line when playing without a loop";

    status.sceneIndex = 0;
    status.sceneName = std::string("n\xe9w\tname") + std::string(80, 'x');
    DrawAndRead(kWidth, kHeight, status, HudState());
    const std::string line = Hud::Lines(status, HudState())[1];
    EXPECT_LE(line.size(), 56u) << "long names are cut";
    std::string shown = line;
    for (char &c : shown)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
            c = '?';
    EXPECT_EQ(ReadLine(1, shown.size(), Hud::Scale(kHeight)), shown);
}

TEST_F(HudGlTest, ShowsReloadErrorsInRedUntilCleared)
{
    FrameStatus status;
    status.tempo = 120.0f;
    HudState state;
    state.frameTime = 1.0 / 60.0;
    const std::string error = "data/kelvane.tracks:41: unknown interpolation \"lin\"; expected step, linear, "
                              "smooth or ramp";
    state.errors = {error};
    const int scale = Hud::Scale(kHeight);
    const size_t columns = Hud::Columns(kWidth, scale);
    ASSERT_GE(columns, 100u);
    ASSERT_EQ(Hud::ErrorLines(state.errors, columns), std::vector<std::string>{error});

    // Below the status lines, in red.
    DrawAndRead(kWidth, kHeight, status, state);
    const int row = static_cast<int>(Hud::Lines(status, state).size());
    EXPECT_EQ(ReadLine(row, error.size(), scale), error);
    bool red = false;
    for (int x = 0; x < HudFont::kWidth * scale && !red; ++x)
        for (int y = 0; y < HudFont::kHeight * scale && !red; ++y)
        {
            const Rgba ink = Pixel(Hud::kMargin * scale + x, (Hud::kMargin + row * Hud::kCellHeight) * scale + y);
            red = ink[0] > 200 && ink[1] < 140 && ink[2] < 140;
        }
    EXPECT_TRUE(red) << "errors are drawn in red";

    // With the status hidden the error still shows, on the first line.
    hidden_ = true;
    DrawAndRead(kWidth, kHeight, status, state);
    EXPECT_EQ(ReadLine(0, error.size(), scale), error);

    // A good reload clears them: with the status hidden nothing is drawn.
    state.errors.clear();
    DrawAndRead(kWidth, kHeight, status, state);
    EXPECT_EQ(Pixel(1, 1), kBackground);
    EXPECT_EQ(Pixel(Hud::kMargin * scale + 2, Hud::kMargin * scale + 2), kBackground);
}

TEST_F(HudGlTest, WrapsLongErrorsAndCutsMany)
{
    // At a space in the line's second half, continued lines indented.
    EXPECT_EQ(Hud::ErrorLines({"data/a.scenes:3: value is text, expected a float"}, 24),
              (std::vector<std::string>{"data/a.scenes:3: value", "  is text, expected a", "  float"}));
    // Without such a space, mid-word.
    EXPECT_EQ(Hud::ErrorLines({std::string(30, 'x')}, 20),
              (std::vector<std::string>{std::string(20, 'x'), "  " + std::string(10, 'x')}));
    // More lines than the overlay holds: the last one says how many are left out.
    const std::vector<std::string> many(10, "data/kelvane.tracks:1: bad");
    const std::vector<std::string> lines = Hud::ErrorLines(many, 80);
    ASSERT_EQ(lines.size(), Hud::kMaxErrorLines);
    EXPECT_EQ(lines.back(), "... " + std::to_string(10 - (Hud::kMaxErrorLines - 1)) + " more lines on standard error");
    EXPECT_TRUE(Hud::ErrorLines({}, 80).empty());
    // One huge token: the lines it would wrap to are counted, only those shown are made.
    const std::vector<std::string> token = Hud::ErrorLines({std::string(3000000, 'x')}, 200);
    ASSERT_EQ(token.size(), Hud::kMaxErrorLines);
    EXPECT_EQ(token[1], "  " + std::string(198, 'x'));
    const size_t wrapped = 1 + (3000000 - 200 + 197) / 198;
    EXPECT_EQ(token.back(),
              "... " + std::to_string(wrapped - (Hud::kMaxErrorLines - 1)) + " more lines on standard error");
}

} // namespace
