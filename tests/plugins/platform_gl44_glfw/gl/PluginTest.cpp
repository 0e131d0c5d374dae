// The staged plug-in loaded by the engine from a run directory, as the player
// loads it: manifest, platform, window and device, and the failures a user meets.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>
#include <morv/PluginManager.h>

#include "GlErrorCheck.h"

#include "WindowTitle.h"

namespace
{

using morv::Engine;

// Runs in the staged directory, so that the engine finds "./plugins".
class PluginTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    void SetUp() override
    {
        previous_ = std::filesystem::current_path();
        // Relative plug-in paths resolve against the stage directory while the test runs.
        std::filesystem::current_path(MORV_STAGE_DIR);
    }
    void TearDown() override
    {
        // Terminate runs before the directory is restored, for every test, including those that
        // stop early at an ASSERT.
        Engine::Terminate();
        std::filesystem::current_path(previous_);
    }

private:
    std::filesystem::path previous_;
};

TEST_F(PluginTest, ManifestDescribesThePlatform)
{
    Engine::Initialize("gl44-glfw");
    morv::IPluginManifest *manifest = Engine::gPluginManager->Get("/platform/gl44-glfw");
    ASSERT_NE(manifest, nullptr);
    EXPECT_STREQ(manifest->GetDescription(), "GLFW / GL 4.4 Platform");
    EXPECT_EQ(manifest->GetVersion(), 256);
    EXPECT_TRUE(manifest->IsEnabled());
    // Repeated calls give the same pointer: the manifest keeps one instance, and it is the
    // engine's platform.
    EXPECT_EQ(manifest->GetInstance(), manifest->GetInstance());
    EXPECT_EQ(static_cast<morv::IPlatform *>(manifest->GetInstance()), Engine::gPlatform);
}

TEST_F(PluginTest, ContextOpensAWindowWithAWorkingDevice)
{
    Engine::Initialize("gl44-glfw");
    Engine::CreateContext(64, 48, false);
    ASSERT_NE(Engine::gWindow, nullptr);
    ASSERT_NE(Engine::gGraphicsDevice, nullptr);
    EXPECT_EQ(Engine::gPlatform->GetWindow(), Engine::gWindow);

    // The plug-in leaves its window's context current on this thread, which is how the test finds
    // it.
    GLFWwindow *window = glfwGetCurrentContext();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(WindowTitle(window), "Morv Engine");
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
    int width = 0, height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(glfwGetWindowAttrib(window, GLFW_OPENGL_PROFILE), GLFW_OPENGL_CORE_PROFILE);

    // The device draws into the back buffer of the window the plug-in opened.
    ASSERT_NE(gladLoadGL(glfwGetProcAddress), 0);
    Engine::gGraphicsDevice->Clear(glm::vec4(1.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    unsigned char pixel[4] = {};
    // (10,10) lies inside the 64x48 framebuffer; the magenta clear must come back exactly.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 255, 255}));

    EXPECT_FALSE(Engine::gWindow->ShouldClose());
    // RequestClose sets the flag at once, and Present does not clear it.
    Engine::gWindow->RequestClose();
    EXPECT_TRUE(Engine::gWindow->ShouldClose());
    Engine::gWindow->Present();
    EXPECT_TRUE(Engine::gWindow->ShouldClose());
}

TEST_F(PluginTest, FullScreenCoversThePrimaryDisplay)
{
    Engine::Initialize("gl44-glfw");
    GLFWmonitor *monitor = nullptr;
    const GLFWvidmode *mode = nullptr;
    // The test needs the display's mode before the window exists.
    ASSERT_TRUE(glfwInit());
    monitor = glfwGetPrimaryMonitor();
    ASSERT_NE(monitor, nullptr);
    // The size requested is the primary display's current mode, so the full-screen window must
    // match it exactly.
    mode = glfwGetVideoMode(monitor);
    Engine::CreateContext(unsigned(mode->width), unsigned(mode->height), true);

    GLFWwindow *window = glfwGetCurrentContext();
    ASSERT_NE(window, nullptr);
    // A full-screen window is attached to the primary monitor.
    EXPECT_EQ(glfwGetWindowMonitor(window), monitor);
    int width = 0, height = 0;
    glfwGetWindowSize(window, &width, &height);
    EXPECT_EQ(width, mode->width);
    EXPECT_EQ(height, mode->height);
    EXPECT_EQ(glfwGetInputMode(window, GLFW_CURSOR), GLFW_CURSOR_HIDDEN);
}

// Each failure runs in a child process: the start-up call gives the failure
// back with one line naming the cause, which the child alone writes; the
// library neither logs it nor ends the process.
struct StartFailure
{
    // Becomes the test's name suffix.
    const char *name;
    // The environment variable changed in the child process before start-up.
    const char *variable;
    // Null unsets the variable instead of setting it.
    const char *value;
    // A regular expression that the child's whole stderr must match.
    const char *message;
};

class PluginFailureTest : public PluginTest, public ::testing::WithParamInterface<StartFailure>
{};

TEST_P(PluginFailureTest, ComesBackToTheCallerWithItsReason)
{
    // The threadsafe style re-runs the test binary for the child instead of forking, so the child
    // starts with none of the parent's GL or GLFW state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const StartFailure &failure = GetParam();
    // The child exits with code 3 only when start-up failed and no window was left behind. Its
    // single stderr line comes from the result through log::Format.
    EXPECT_EXIT(
        {
            if (failure.value)
                setenv(failure.variable, failure.value, 1);
            else
                unsetenv(failure.variable);
            morv::StartResult result = Engine::Initialize("gl44-glfw");
            if (result)
                result = Engine::CreateContext(64, 48, false);
            const bool windowLeft = Engine::gWindow != nullptr;
            Engine::Terminate();
            std::fprintf(stderr, "%s\n", morv::log::Format(result.component.c_str(), result.message).c_str());
            std::exit(result || windowLeft ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), failure.message);
}

// Each pattern is anchored with ^ and \n$, so stderr must be exactly one line naming the cause.
INSTANTIATE_TEST_SUITE_P(
    Failures, PluginFailureTest,
    ::testing::Values(
        StartFailure{"NoDisplay", "DISPLAY", nullptr, "^gl44-glfw: GLFW could not start \\(X11: .*DISPLAY.*\\)\n$"},
        StartFailure{"OldContext", "MESA_GL_VERSION_OVERRIDE", "3.3",
                     "^gl44-glfw: OpenGL 4.4 with GL_ARB_direct_state_access required; context is 3\\.3 .*"
                     "\\(.*llvmpipe.*\\)\n$"},
        StartFailure{"NoDirectStateAccess", "MESA_EXTENSION_OVERRIDE", "-GL_ARB_direct_state_access",
                     "^gl44-glfw: OpenGL 4.4 with GL_ARB_direct_state_access required; context is 4\\.[0-9].*"
                     "\\(.*llvmpipe.*\\)\n$"}),
    [](const ::testing::TestParamInfo<StartFailure> &info) { return std::string(info.param.name); });

} // namespace
