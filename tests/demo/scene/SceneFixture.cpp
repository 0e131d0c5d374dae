#include "SceneFixture.h"

#include <cstdlib>
#include <fstream>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>

#include "Fakes.h"

void SceneFixture::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "morv-scene-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    morv::fakes::Reset();
    std::filesystem::create_directories(root_ / "plugins");
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::copy_file(FAKE_PLATFORM_PLUGIN, root_ / "plugins/morvplatform_fake.so");
    std::filesystem::copy_file(SCENE_TEST_LOADER, root_ / "plugins/morvloader_scenetest.so");
    morv::Engine::Initialize("fake");
    morv::Engine::CreateContext(640, 480, false);
    ASSERT_NE(morv::Engine::gGraphicsDevice, nullptr);
}

void SceneFixture::TearDown()
{
    morv::Cache *cache = morv::Engine::gCache;
    for (const std::string &name : written_)
    {
        if (!cache->Has(name))
            continue;
        if (name.find(".glsl") != std::string::npos)
            delete cache->Get<morv::gpu::IShader>(name);
        else if (name.find(".png") != std::string::npos)
            delete cache->Get<morv::Pixmap>(name);
        else
            delete cache->Get<morv::StringCacheEntry>(name);
    }
    morv::Engine::Terminate();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
}

void SceneFixture::WriteData(const std::string &path, const std::string &content)
{
    WriteFile("data/" + path, content);
    written_.push_back(path);
}

void SceneFixture::WriteFile(const std::string &path, const std::string &content)
{
    std::filesystem::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << content;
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
    return dynamic_cast<morv::fakes::RecordingShaderVariable &>(*shader->GetVariable(name)).values;
}
