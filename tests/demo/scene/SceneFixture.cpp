/*
 * Gives each scene test a temporary run directory with the fake platform and scene test loader
 * plug-ins, then starts the engine with a 640 x 480 context. Every data file written through
 * WriteData is remembered, and TearDown deletes whatever the cache loaded from those files before
 * the engine terminates. Device and Recorded downcast the engine's device and shader variables to
 * the recording fakes, so they work only with the fake platform.
 */
#include "SceneFixture.h"

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>

#include "Fakes.h"

void SceneFixture::SetUp()
{
    run_ = std::make_unique<morv::test::RunDirectory>("morv-scene");
    root_ = run_->Root();
    ASSERT_FALSE(root_.empty());
    // Clears the fakes' state so that calls recorded in one test do not show up in the next.
    morv::fakes::Reset();
    run_->MakeDirectory("data");
    run_->CopyFile(FAKE_PLATFORM_PLUGIN, "plugins/morvplatform_fake.so");
    run_->CopyFile(SCENE_TEST_LOADER, "plugins/morvloader_scenetest.so");
    morv::Engine::Initialize("fake");
    morv::Engine::CreateContext(640, 480, false);
    ASSERT_NE(morv::Engine::gGraphicsDevice, nullptr);
}

void SceneFixture::TearDown()
{
    morv::Cache *cache = morv::Engine::gCache;
    // Files that were written but never loaded are not in the cache and are skipped.
    for (const std::string &name : written_)
    {
        if (!cache->Has(name))
            continue;
        // The object's type is chosen by the file name: shaders for ".glsl", pixmaps for ".png",
        // string entries for anything else.
        if (name.find(".glsl") != std::string::npos)
            delete cache->Get<morv::gpu::IShader>(name);
        else if (name.find(".png") != std::string::npos)
            delete cache->Get<morv::Pixmap>(name);
        else
            delete cache->Get<morv::StringCacheEntry>(name);
    }
    // The objects are deleted while the engine still runs; the run directory is removed last.
    morv::Engine::Terminate();
    run_.reset();
}

void SceneFixture::WriteData(const std::string &path, const std::string &content)
{
    WriteFile("data/" + path, content);
    written_.push_back(path);
}

void SceneFixture::WriteFile(const std::string &path, const std::string &content)
{
    run_->WriteFile(path, content);
}

void SceneFixture::WriteShaders()
{
    for (const char *name : {"layered_sprite_vs", "layered_sprite_ps", "layered_particle_vs", "layered_particle_ps"})
        WriteData(std::string("shaders/") + name + ".glsl", name);
}

morv::fakes::RecordingGraphicsDevice &SceneFixture::Device()
{
    return dynamic_cast<morv::fakes::RecordingGraphicsDevice &>(*morv::Engine::gGraphicsDevice);
}

size_t SceneFixture::CountCalls(const std::string &prefix)
{
    size_t count = 0;
    for (const std::string &call : Device().calls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

std::vector<std::string> &Recorded(const std::string &shaderFile, const std::string &name)
{
    auto *shader = morv::Engine::gCache->Get<morv::gpu::IShader>(shaderFile);
    // The reference cast throws std::bad_cast if the variable is not a recording one; the
    // reference it returns lets callers clear the values.
    return dynamic_cast<morv::fakes::RecordingShaderVariable &>(*shader->GetVariable(name)).values;
}
