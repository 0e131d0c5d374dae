/*
 * Sets up and tears down the loader test sandbox. The plug-in binaries are copied into ./plugins
 * before Engine::Initialize, and the context is created so that a graphics device exists. Objects
 * queued with Release are deleted before Engine::Terminate.
 */
#include "LoaderSandbox.h"

#include <morv/Cache.h>
#include <morv/Engine.h>

#include "LogCapture.h"

void LoaderSandboxTest::SetUp()
{
    SandboxTest::SetUp();
    CopyFile(FAKE_PLATFORM_PLUGIN, "plugins/morvplatform_fake.so");
    CopyFile(GLSL_LOADER_PLUGIN, "plugins/morvloader_glsl.so");
    CopyFile(PNG_LOADER_PLUGIN, "plugins/morvloader_png.so");
    MakeDirectory("data");
    morv::Engine::Initialize("fake");
    ASSERT_NE(morv::Engine::gCache, nullptr);
    morv::Engine::CreateContext(64, 64, false);
    ASSERT_NE(morv::Engine::gGraphicsDevice, nullptr);
}

void LoaderSandboxTest::TearDown()
{
    // The releases run before Terminate while gCache still exists, because each one fetches its
    // object from the cache.
    for (const auto &release : releases_)
        release();
    morv::Engine::Terminate();
    SandboxTest::TearDown();
}

std::string LoaderSandboxTest::Logged(const std::function<void()> &action)
{
    morv::test::LogCapture log;
    action();
    return log.Text();
}
