// The loading picture as the viewer sees it: the player's LoadingScreen in a
// staged run (the OpenGL platform and the PNG loader) in windows of other
// shapes than the picture's, read back from the window's back buffer at the
// moment it is presented.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

#include "GlErrorCheck.h"

#include "LoadingScreen.h"
#include "LogCapture.h"
#include "TemporaryDirectory.h"

using namespace kelvane;

namespace
{

using morv::Engine;
using Rgb = std::array<int, 3>;

// Forwards to the platform's window and keeps a copy of the back buffer of
// every frame it presents, taken just before the swap.
class PresentRecorder : public morv::IWindow
{
public:
    PresentRecorder(morv::IWindow *window, int width, int height) : window_(window), width_(width), height_(height) {}

    bool Create(unsigned width, unsigned height, bool fullscreen, std::string &problem) override
    {
        return window_->Create(width, height, fullscreen, problem);
    }
    void RequestClose() override { window_->RequestClose(); }
    bool ShouldClose() override { return window_->ShouldClose(); }
    bool WaitForEvents(double seconds) override { return window_->WaitForEvents(seconds); }
    void Wake() override { window_->Wake(); }
    void Present() override
    {
        std::vector<unsigned char> pixels(size_t(width_) * height_ * 4);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        frames_.push_back(std::move(pixels));
        window_->Present();
    }

    size_t Presents() const { return frames_.size(); }
    // The last presented colour at (x, y), from the window's top left.
    Rgb At(int x, int y) const
    {
        const unsigned char *p = frames_.back().data() + (size_t(height_ - 1 - y) * width_ + x) * 4;
        return {p[0], p[1], p[2]};
    }

private:
    morv::IWindow *window_;
    int width_;
    int height_;
    std::vector<std::vector<unsigned char>> frames_;
};

::testing::AssertionResult Near(const Rgb &actual, const Rgb &expected, int tolerance = 2)
{
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(actual[c] - expected[c]) > tolerance)
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << "), expected (" << expected[0]
                   << ", " << expected[1] << ", " << expected[2] << ")";
    }
    return ::testing::AssertionSuccess();
}

const Rgb kBlue = {0, 0, 255};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlack = {0, 0, 0};

// A run directory with the staged plug-ins and, when asked, the test
// picture "loader.png": 4 x 4, blue top half, green bottom half.
class LoadingScreenTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    void SetUp() override
    {
        run_ = std::make_unique<morv::test::RunDirectory>("morv-loading");
        ASSERT_FALSE(run_->Root().empty());
        run_->LinkStagedPlugins(MORV_STAGE_DIR);
        run_->MakeDirectory("data");
    }

    void TearDown() override
    {
        if (Engine::gCache)
            delete Engine::gCache->Get<morv::Pixmap>("loader.png");
        Engine::Terminate();
        run_.reset();
    }

    static void WritePicture()
    {
        std::vector<unsigned char> texels;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                texels.insert(texels.end(), {0, static_cast<unsigned char>(y < 2 ? 0 : 255),
                                             static_cast<unsigned char>(y < 2 ? 255 : 0), 255});
        ASSERT_EQ(lodepng_encode32_file("data/loader.png", texels.data(), 4, 4), 0u);
    }

    // Opens the window and shows the loading screen once, recording what is presented.
    void Show(int width, int height)
    {
        const morv::StartResult started = Engine::Initialize("gl44-glfw");
        ASSERT_TRUE(started) << started.message;
        const morv::StartResult context = Engine::CreateContext(unsigned(width), unsigned(height), false);
        ASSERT_TRUE(context) << context.message;
        ASSERT_NE(gladLoadGL(glfwGetProcAddress), 0);
        int framebufferWidth = 0, framebufferHeight = 0;
        glfwGetFramebufferSize(glfwGetCurrentContext(), &framebufferWidth, &framebufferHeight);
        ASSERT_EQ(framebufferWidth, width);
        ASSERT_EQ(framebufferHeight, height);

        morv::IWindow *window = Engine::gWindow;
        recorder_ = std::make_unique<PresentRecorder>(window, width, height);
        Engine::gWindow = recorder_.get();
        {
            LoadingScreen screen;
            screen.Show();
        }
        Engine::gWindow = window;
    }

    std::unique_ptr<PresentRecorder> recorder_;

private:
    std::unique_ptr<morv::test::RunDirectory> run_;
};

struct WindowSize
{
    int width;
    int height;
};

void PrintTo(const WindowSize &size, std::ostream *out)
{
    *out << size.width << " x " << size.height;
}

class LoadingScreenStretch : public LoadingScreenTest, public ::testing::WithParamInterface<WindowSize>
{};

// The picture covers the window edge to edge, whatever the window's shape: its
// top half is the upper blue part, its bottom half the green, with no border
// and nothing of one edge bleeding into the other.
TEST_P(LoadingScreenStretch, PictureFillsTheWindow)
{
    WritePicture();
    const int width = GetParam().width;
    const int height = GetParam().height;
    Show(width, height);
    ASSERT_EQ(recorder_->Presents(), 1u);

    // A texel row covers height / 4 window rows; between the centres of the
    // second and third texel rows the colours blend.
    const int blueEnd = height * 3 / 8;
    const int greenStart = (height * 5 + 7) / 8;
    for (int y = 0; y < height; ++y)
    {
        for (int x : {0, 1, width / 2, width - 2, width - 1})
        {
            if (y < blueEnd)
                ASSERT_TRUE(Near(recorder_->At(x, y), kBlue)) << "at (" << x << ", " << y << ")";
            else if (y >= greenStart)
                ASSERT_TRUE(Near(recorder_->At(x, y), kGreen)) << "at (" << x << ", " << y << ")";
            else
                ASSERT_TRUE(Near(recorder_->At(x, y), recorder_->At(width / 2, y))) << "at (" << x << ", " << y << ")";
        }
    }
    // The halves meet at the window's centre line.
    const Rgb above = recorder_->At(width / 2, height / 2 - 1);
    const Rgb below = recorder_->At(width / 2, height / 2);
    EXPECT_GT(above[2], above[1]);
    EXPECT_GT(below[1], below[2]);
    EXPECT_EQ(above[0] + below[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoadingScreenStretch, ::testing::Values(WindowSize{160, 64}, WindowSize{48, 120}),
                         [](const ::testing::TestParamInfo<WindowSize> &info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Without the picture the window is presented cleared, once, and the user is told why.
TEST_F(LoadingScreenTest, MissingPictureLeavesTheWindowCleared)
{
    morv::test::LogCapture log;
    Show(64, 40);
    const std::string errors = log.Text();
    ASSERT_EQ(recorder_->Presents(), 1u);
    for (int y : {0, 20, 39})
        for (int x : {0, 32, 63})
            EXPECT_TRUE(Near(recorder_->At(x, y), kBlack)) << "at (" << x << ", " << y << ")";
    EXPECT_NE(errors.find("Kelvane: no loading picture \"loader.png\" in the data directory; loading on a cleared "
                          "screen\n"),
              std::string::npos)
        << errors;
}

} // namespace
