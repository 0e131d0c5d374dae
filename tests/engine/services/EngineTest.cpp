/*
 * Tests engine startup and shutdown with the fake platform plug-in in a sandbox directory.
 * Initialize brings up the plug-in manager, platform, filesystem and cache. CreateContext adds the
 * window, graphics device, audio and input, and Terminate releases every service and nulls its
 * global. The fake records each creation and release, so tests compare their exact order. The
 * failure cases check that a StartResult carries a component and message, that nothing is logged,
 * that services which did not start stay null and that Terminate still releases the rest.
 */
#include <morv/Engine.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>
#include <morv/PluginManager.h>

#include "Fakes.h"
#include "LogCapture.h"
#include "Sandbox.h"

namespace
{

using morv::Engine;
namespace fakes = morv::fakes;

class EngineTest : public SandboxTest
{
protected:
    // Terminate runs here even when a test already called it; a Terminate with nothing started
    // records nothing, as a test below checks.
    void TearDown() override
    {
        Engine::Terminate();
        SandboxTest::TearDown();
    }

    // With this copy in ./plugins, Initialize("fake") finds the id /platform/fake.
    void InstallPlatform() { CopyFile(FAKE_PLATFORM_PLUGIN, "plugins/morvplatform_fake.so"); }

    static void ExpectAllServicesNull()
    {
        EXPECT_EQ(Engine::gPluginManager, nullptr);
        EXPECT_EQ(Engine::gPlatform, nullptr);
        EXPECT_EQ(Engine::gFilesystem, nullptr);
        EXPECT_EQ(Engine::gCache, nullptr);
        EXPECT_EQ(Engine::gWindow, nullptr);
        EXPECT_EQ(Engine::gGraphicsDevice, nullptr);
        EXPECT_EQ(Engine::gAudioDevice, nullptr);
        EXPECT_EQ(Engine::gInputManager, nullptr);
    }
};

TEST_F(EngineTest, StartsAndStopsServicesInOrder)
{
    InstallPlatform();
    Engine::Initialize("fake");
    EXPECT_NE(Engine::gPluginManager, nullptr);
    EXPECT_NE(Engine::gPlatform, nullptr);
    EXPECT_NE(Engine::gFilesystem, nullptr);
    EXPECT_NE(Engine::gCache, nullptr);
    // Initialize alone opens no window; only CreateContext does.
    EXPECT_EQ(Engine::gWindow, nullptr);

    Engine::CreateContext(640, 480, false);
    EXPECT_NE(Engine::gWindow, nullptr);
    EXPECT_NE(Engine::gGraphicsDevice, nullptr);
    EXPECT_NE(Engine::gAudioDevice, nullptr);
    EXPECT_NE(Engine::gInputManager, nullptr);

    Engine::Terminate();
    ExpectAllServicesNull();
    // Release runs device before window, with the window asked to close before its deletion, then
    // audio, input, filesystem and platform. The platform's manifest is deleted before its library
    // unloads. The cache records no event of its own.
    EXPECT_EQ(fakes::Get().events, (std::vector<std::string>{
                                       "platform.Initialize",
                                       "filesystem.create",
                                       "window.Create 640x480 windowed",
                                       "device.Initialize",
                                       "audio.create",
                                       "input.create",
                                       "device.delete",
                                       "window.RequestClose",
                                       "window.delete",
                                       "audio.delete",
                                       "input.delete",
                                       "filesystem.delete",
                                       "platform.Terminate",
                                       "platform.delete",
                                       "manifest.delete /platform/fake",
                                       "unload /platform/fake",
                                   }));
}

TEST_F(EngineTest, TerminateAfterInitializeAloneSkipsTheContext)
{
    InstallPlatform();
    WriteFile("data/hello.txt", "hello");
    Engine::Initialize("fake");
    // Text is readable before any window exists.
    EXPECT_EQ(Engine::gCache->LoadString("hello.txt"), "hello");
    // The name LoadString filled holds a StringCacheEntry that Get returns.
    auto *text = Engine::gCache->Get<morv::StringCacheEntry>("hello.txt");
    ASSERT_NE(text, nullptr);

    Engine::Terminate();
    ExpectAllServicesNull();
    // With no context, no window, device, audio or input events appear; the file object is deleted
    // right after its single Open.
    EXPECT_EQ(fakes::Get().events, (std::vector<std::string>{
                                       "platform.Initialize",
                                       "filesystem.create",
                                       "filesystem.Open hello.txt",
                                       "file.delete",
                                       "filesystem.delete",
                                       "platform.Terminate",
                                       "platform.delete",
                                       "manifest.delete /platform/fake",
                                       "unload /platform/fake",
                                   }));
    // The cache's texts outlive it, and deleting one later is safe.
    EXPECT_EQ(text->String(), "hello");
    delete text;
}

TEST_F(EngineTest, TerminateWithNothingStartedDoesNothing)
{
    Engine::Terminate();
    ExpectAllServicesNull();
    // Nothing was started, so no fake event is recorded.
    EXPECT_TRUE(fakes::Get().events.empty());
}

TEST_F(EngineTest, MissingPlatformIsNamedAndLeavesTheServicesNull)
{
    struct Case
    {
        const char *what;
        bool installPlatform;
        const char *name;
        std::string error;
    };
    // The first case finds no plug-ins at all; the second finds only the fake, and its id is
    // listed in the message.
    for (const Case &c : {Case{"no plug-in directory", false, "fake",
                               "morv: no plug-in \"/platform/fake\" in ./plugins (found: none)\n"},
                          Case{"other platform", true, "gl44-glfw",
                               "morv: no plug-in \"/platform/gl44-glfw\" in ./plugins (found: /platform/fake)\n"}})
    {
        // The plug-in directory is cleared each round so the first case finds nothing and the
        // second finds only the fake.
        std::filesystem::remove_all(root_ / "plugins");
        if (c.installPlatform)
            InstallPlatform();
        morv::test::LogCapture captured;
        // A failed start converts to false and carries its component and message instead of
        // logging them.
        const morv::StartResult started = Engine::Initialize(c.name);
        EXPECT_FALSE(started) << c.what;
        // log::Format joins component and message as "morv: …"; the newline is appended to match
        // the expected text.
        EXPECT_EQ(morv::log::Format(started.component.c_str(), started.message) + "\n", c.error) << c.what;
        // The caller says it, once.
        EXPECT_EQ(captured.Text(), "") << c.what;
        EXPECT_EQ(Engine::gPlatform, nullptr) << c.what;
        EXPECT_EQ(Engine::gFilesystem, nullptr) << c.what;
        // The cache exists even without a platform, and reading through it gives empty text or
        // null.
        ASSERT_NE(Engine::gCache, nullptr) << c.what;
        // Nothing further dereferences the missing platform.
        EXPECT_EQ(Engine::gCache->LoadString("hello.txt"), "") << c.what;
        EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("image.alpha"), nullptr) << c.what;
        // CreateContext refuses with its own message rather than touching the missing platform.
        const morv::StartResult context = Engine::CreateContext(640, 480, true);
        EXPECT_FALSE(context) << c.what;
        EXPECT_EQ(context.component + ": " + context.message, "morv: no platform to open a window with") << c.what;
        EXPECT_EQ(Engine::gWindow, nullptr) << c.what;
        EXPECT_EQ(Engine::gGraphicsDevice, nullptr) << c.what;
        Engine::Terminate();
        ExpectAllServicesNull();
    }
}

// A platform, window or device that cannot start: its reason comes back to
// the caller under the platform's name, nothing is logged, what did not
// start stays null and Terminate releases the rest.
TEST_F(EngineTest, StartFailuresComeBackWithTheirReason)
{
    struct Case
    {
        const char *what;
        // A pointer to one of the fake state's problem strings, so each case can break a different
        // part with one line.
        std::string fakes::State::*problem;
        // True when the platform's own Initialize fails, so the reason comes back from Initialize
        // rather than CreateContext.
        bool initializeFails;
        // True when a window is left open after a device failure and must be released by
        // Terminate.
        bool windowLeft;
        std::vector<std::string> created;
    };
    for (const Case &c : {
             Case{
                 "platform", &fakes::State::platformProblem, true, false, {"platform.Initialize", "filesystem.create"}},
             Case{"window",
                  &fakes::State::windowProblem,
                  false,
                  false,
                  {"platform.Initialize", "filesystem.create", "window.Create 640x480 windowed", "window.delete"}},
             Case{"device",
                  &fakes::State::deviceProblem,
                  false,
                  true,
                  {"platform.Initialize", "filesystem.create", "window.Create 640x480 windowed", "device.Initialize",
                   "device.delete"}},
         })
    {
        std::filesystem::remove_all(root_ / "plugins");
        InstallPlatform();
        // The fake state is reset before the problem is set so an earlier case's problem does not
        // carry over.
        fakes::Reset();
        fakes::Get().*c.problem = std::string("the ") + c.what + " is broken";
        morv::test::LogCapture captured;

        const morv::StartResult started = Engine::Initialize("fake");
        EXPECT_EQ(bool(started), !c.initializeFails) << c.what;
        // Even a platform that failed to initialize stays in gPlatform.
        ASSERT_NE(Engine::gPlatform, nullptr) << c.what;
        EXPECT_NE(Engine::gFilesystem, nullptr) << c.what;
        EXPECT_NE(Engine::gCache, nullptr) << c.what;
        const morv::StartResult context = Engine::CreateContext(640, 480, false);
        EXPECT_FALSE(context) << c.what;
        if (c.initializeFails)
        {
            EXPECT_EQ(context.component + ": " + context.message,
                      "morv: platform \"fake\" did not start; no window is opened");
        }
        // The fake's reason arrives in Initialize's result for the platform case and in
        // CreateContext's otherwise, always under the component "fake".
        const morv::StartResult &failed = c.initializeFails ? started : context;
        EXPECT_EQ(failed.component, "fake") << c.what;
        EXPECT_EQ(failed.message, std::string("the ") + c.what + " is broken") << c.what;
        EXPECT_EQ(Engine::gWindow != nullptr, c.windowLeft) << c.what;
        EXPECT_EQ(Engine::gGraphicsDevice, nullptr) << c.what;
        EXPECT_EQ(Engine::gAudioDevice, nullptr) << c.what;
        EXPECT_EQ(Engine::gInputManager, nullptr) << c.what;
        EXPECT_EQ(fakes::Get().events, c.created) << c.what;
        EXPECT_EQ(captured.Text(), "") << c.what;

        // Events are cleared so only the releases done by Terminate are compared.
        fakes::Get().events.clear();
        Engine::Terminate();
        ExpectAllServicesNull();
        std::vector<std::string> released = {"filesystem.delete", "platform.Terminate", "platform.delete",
                                             "manifest.delete /platform/fake", "unload /platform/fake"};
        // The window left by the device case is closed and deleted before the rest are released.
        if (c.windowLeft)
            released.insert(released.begin(), {"window.RequestClose", "window.delete"});
        EXPECT_EQ(fakes::Get().events, released) << c.what;
    }
}

TEST_F(EngineTest, BrokenLibraryIsNamedWithTheLoadersReason)
{
    InstallPlatform();
    // A text file with the library suffix is tried and refused, yet the platform still starts.
    WriteFile("plugins/broken.so", "not a library");
    morv::test::LogCapture captured;
    Engine::Initialize("fake");
    std::string errors = captured.Text();
    const std::string prefix = "morv: cannot load plug-in ./plugins/broken.so: ";
    // rfind with position 0 is zero only when the log text begins with the prefix.
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    // The loader's own reason follows, on the same single line.
    EXPECT_GT(errors.size(), prefix.size() + 1) << errors;
    // The only newline is the final character, so the whole error is one line.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_NE(Engine::gPlatform, nullptr);
}

TEST_F(EngineTest, FullScreenFlagReachesTheWindow)
{
    InstallPlatform();
    Engine::Initialize("fake");
    Engine::CreateContext(1920, 1080, true);
    // The fullscreen flag true shows up as "fullscreen" in the recorded window size.
    EXPECT_EQ(fakes::EventsStartingWith("window.Create"),
              std::vector<std::string>{"window.Create 1920x1080 fullscreen"});
}

} // namespace
