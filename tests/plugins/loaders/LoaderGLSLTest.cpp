/*
 * Tests the real GLSL loader plug-in inside LoaderSandboxTest, where the fake platform's device
 * hands out recording shaders. It checks the manifest, which file names the loader accepts, and
 * the stage and source that reach the compiler for every directive case. It also covers text after
 * a zero byte, missing files and loading before a graphics device exists. Refusals are checked by
 * the exact line the loader logs.
 */
#include <string>

#include <gtest/gtest.h>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/PluginManager.h>

#include "DirectiveCases.h"
#include "LoaderSandbox.h"
#include "RecordingGpu.h"

namespace
{

using morv::Engine;
using morv::ILoader;
using morv::gpu::EShaderType;
using morv::gpu::IShader;

class LoaderGLSLTest : public LoaderSandboxTest
{
protected:
    // Null when the plug-in is not registered, so callers ASSERT on the result before using it.
    static ILoader *Loader()
    {
        morv::IPluginManifest *manifest = Engine::gPluginManager->Get("/loader/glsl");
        return manifest ? static_cast<ILoader *>(manifest->GetInstance()) : nullptr;
    }
};

TEST_F(LoaderGLSLTest, Manifest)
{
    morv::IPluginManifest *manifest = Engine::gPluginManager->Get("/loader/glsl");
    ASSERT_NE(manifest, nullptr);
    EXPECT_STREQ(manifest->GetDescription(), "GLSL shader loader");
    EXPECT_EQ(manifest->GetVersion(), 256);
    EXPECT_TRUE(manifest->IsEnabled());
    EXPECT_NE(manifest->GetInstance(), nullptr);
    // The manifest hands out one shared instance, not a new loader per call.
    EXPECT_EQ(manifest->GetInstance(), manifest->GetInstance());
}

TEST_F(LoaderGLSLTest, CanLoadNamesEndingInGlsl)
{
    ILoader *loader = Loader();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->CanLoad("a.glsl"));
    // The last extension decides.
    EXPECT_FALSE(loader->CanLoad("a.glsl.old"));
    EXPECT_FALSE(loader->CanLoad("star.glsl.png"));
    EXPECT_TRUE(loader->CanLoad("shaders/x.glsl"));
    // Matching is case-sensitive.
    EXPECT_FALSE(loader->CanLoad("a.GLSL"));
    EXPECT_FALSE(loader->CanLoad("a.vert"));
    EXPECT_FALSE(loader->CanLoad("a.gls"));
}

// Every case of the directive table, as a file read through the cache: the
// device's compiler gets the table's stage and source, and a file with no known
// stage is refused with one logged line.
TEST_F(LoaderGLSLTest, CompilerGetsTheStageAndTheSourceWithDirectivesBlanked)
{
    int index = 0;
    for (const DirectiveCase &c : DirectiveCases())
    {
        // A fresh name per case, because the cache keeps an entry for every name it was asked for,
        // refused ones included.
        const std::string name = "shaders/case" + std::to_string(index++) + ".glsl";
        WriteFile("data/" + name, c.file);
        IShader *shader = nullptr;
        const std::string error = Logged([&] { shader = Engine::gCache->Get<IShader>(name); });
        // Even a refused file leaves a cache entry, which is what keeps it from being loaded
        // again.
        EXPECT_TRUE(Engine::gCache->Has(name)) << c.what;
        if (c.stage == EShaderType::None)
        {
            EXPECT_EQ(shader, nullptr) << c.what;
            EXPECT_EQ(error, "morvloader_glsl: " + name +
                                 ": no \"#pragma stage NAME\" line with a known stage (vertex, hull, domain, geometry, "
                                 "pixel, compute); shader not loaded\n")
                << c.what;
            // A refused case has no object, so nothing is queued for release.
            continue;
        }
        // Queued before the assertions, so a failing ASSERT that leaves the test early still has
        // the shader deleted in TearDown.
        Release<IShader>(name);
        auto *recorded = dynamic_cast<morv::fakes::RecordingShader *>(shader);
        ASSERT_NE(recorded, nullptr) << c.what;
        EXPECT_EQ(recorded->compilations, 1u) << c.what;
        EXPECT_EQ(recorded->type, c.stage) << c.what;
        EXPECT_EQ(recorded->source, c.source) << c.what;
        EXPECT_EQ(error, "") << c.what;
    }
}

TEST_F(LoaderGLSLTest, TextStopsAtTheFirstZeroByte)
{
    // sizeof - 1 drops only the literal's own terminator, so the file keeps the embedded zero and
    // the pixel directive after it.
    const char text[] = "#pragma stage vertex\nkept\n\0#pragma stage pixel\n";
    WriteFile("data/z.glsl", std::string(text, sizeof(text) - 1));
    Release<IShader>("z.glsl");
    auto *shader = dynamic_cast<morv::fakes::RecordingShader *>(Engine::gCache->Get<IShader>("z.glsl"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->type, EShaderType::Vertex);
    // Only the text before the zero byte reaches the compiler, so the later pixel directive has no
    // effect.
    EXPECT_EQ(shader->source, "\nkept\n");
}

TEST_F(LoaderGLSLTest, MissingFileGivesNullAndIsNotRetried)
{
    // A missing file is not an error worth a log line.
    const std::string error = Logged([] { EXPECT_EQ(Engine::gCache->Get<IShader>("shaders/none.glsl"), nullptr); });
    EXPECT_EQ(error, "");
    EXPECT_TRUE(Engine::gCache->Has("shaders/none.glsl"));
}

TEST_F(LoaderGLSLTest, RefusesWithoutAGraphicsDevice)
{
    WriteFile("data/early.glsl", "#pragma stage vertex\nvoid main() {}\n");
    morv::gpu::IGraphicsDevice *device = Engine::gGraphicsDevice;
    // Cleared only around the load and restored before any check, so that TearDown terminates the
    // engine with the device it started with.
    Engine::gGraphicsDevice = nullptr;
    IShader *shader = nullptr;
    const std::string error = Logged([&] { shader = Engine::gCache->Get<IShader>("early.glsl"); });
    Engine::gGraphicsDevice = device;
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(error, "morvloader_glsl: early.glsl: no graphics device to compile it on (load shaders after the "
                     "engine's context is created)\n");
}

} // namespace
