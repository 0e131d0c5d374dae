#include <morv/Engine.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Gpu.h>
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
    void TearDown() override
    {
        Engine::Terminate();
        SandboxTest::TearDown();
    }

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
    EXPECT_EQ(Engine::gWindow, nullptr);

    Engine::CreateContext(640, 480, false);
    EXPECT_NE(Engine::gWindow, nullptr);
    EXPECT_NE(Engine::gGraphicsDevice, nullptr);
    EXPECT_NE(Engine::gAudioDevice, nullptr);
    EXPECT_NE(Engine::gInputManager, nullptr);

    Engine::Terminate();
    ExpectAllServicesNull();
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
    auto *text = Engine::gCache->Get<morv::StringCacheEntry>("hello.txt");
    ASSERT_NE(text, nullptr);

    Engine::Terminate();
    ExpectAllServicesNull();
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
    for (const Case &c : {Case{"no plug-in directory", false, "fake", "morv: no plug-in \"/platform/fake\" in ./plugins (found: none)\n"},
                          Case{"other platform", true, "gl44-glfw",
                               "morv: no plug-in \"/platform/gl44-glfw\" in ./plugins (found: /platform/fake)\n"}})
    {
        std::filesystem::remove_all(root_ / "plugins");
        if (c.installPlatform)
            InstallPlatform();
        morv::test::LogCapture captured;
        Engine::Initialize(c.name);
        EXPECT_EQ(captured.Text(), c.error) << c.what;
        EXPECT_EQ(Engine::gPlatform, nullptr) << c.what;
        EXPECT_EQ(Engine::gFilesystem, nullptr) << c.what;
        ASSERT_NE(Engine::gCache, nullptr) << c.what;
        // Nothing further dereferences the missing platform.
        EXPECT_EQ(Engine::gCache->LoadString("hello.txt"), "") << c.what;
        EXPECT_EQ(Engine::gCache->Get<fakes::LoadedObject>("image.alpha"), nullptr) << c.what;
        Engine::CreateContext(640, 480, true);
        EXPECT_EQ(Engine::gWindow, nullptr) << c.what;
        EXPECT_EQ(Engine::gGraphicsDevice, nullptr) << c.what;
        Engine::Terminate();
        ExpectAllServicesNull();
    }
}

TEST_F(EngineTest, BrokenLibraryIsNamedWithTheLoadersReason)
{
    InstallPlatform();
    WriteFile("plugins/broken.so", "not a library");
    morv::test::LogCapture captured;
    Engine::Initialize("fake");
    std::string errors = captured.Text();
    const std::string prefix = "morv: cannot load plug-in ./plugins/broken.so: ";
    EXPECT_EQ(errors.rfind(prefix, 0), 0u) << errors;
    // The loader's own reason follows, on the same single line.
    EXPECT_GT(errors.size(), prefix.size() + 1) << errors;
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_NE(Engine::gPlatform, nullptr);
}

TEST_F(EngineTest, FullScreenFlagReachesTheWindow)
{
    InstallPlatform();
    Engine::Initialize("fake");
    Engine::CreateContext(1920, 1080, true);
    EXPECT_EQ(fakes::EventsStartingWith("window.Create"), std::vector<std::string>{"window.Create 1920x1080 fullscreen"});
}

} // namespace
