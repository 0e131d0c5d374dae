#include "LoaderGLSL.h"

#include <iostream>
#include <memory>

#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

#include "StageDirectives.h"

namespace morv
{

namespace
{

LoaderGLSL *s_instance_ = nullptr;

// Nothing deletes a loader while the library is loaded; the library releases
// its own instance when it is unloaded, so leak checks stay quiet.
struct InstanceRelease
{
    ~InstanceRelease()
    {
        delete s_instance_;
        s_instance_ = nullptr;
    }
} s_instanceRelease_;

} // namespace

LoaderGLSL::~LoaderGLSL() = default;

bool LoaderGLSL::CanLoad(const std::string &name) { return name.find(".glsl") != std::string::npos; }

void *LoaderGLSL::Load(const std::string &name)
{
    if (!Engine::gFilesystem)
        return nullptr;
    std::unique_ptr<IFile> file(Engine::gFilesystem->Open(name));
    if (!file)
        return nullptr;
    const StageTaggedSource parsed = ParseStageDirectives(file->ReadText());
    file.reset();

    // Compiling without a stage could only fail later, at the pipeline, and far less clearly.
    if (parsed.stage == gpu::EShaderType::None)
    {
        std::cerr << "morvloader_glsl: " << name
                  << ": no \"#pragma stage NAME\" line with a known stage (vertex, hull, domain, geometry, pixel, "
                     "compute); shader not loaded\n";
        return nullptr;
    }
    if (!Engine::gGraphicsDevice)
    {
        std::cerr << "morvloader_glsl: " << name << ": no graphics device to compile it on (load shaders after "
                  << "the engine's context is created)\n";
        return nullptr;
    }
    gpu::IShader *shader = Engine::gGraphicsDevice->CreateShader();
    if (!shader)
        return nullptr;
    shader->Compile(parsed.stage, parsed.source);
    // The device's log on standard output has line numbers but no file name.
    if (!shader->IsCompiled())
        std::cerr << "morvloader_glsl: " << name << ": does not compile (the compiler's log is on standard "
                  << "output); drawing with it shows nothing\n";
    return shader;
}

void LoaderGLSL::Unload(const std::string &, void *) {}

const char *LoaderGLSLManifest::GetId() { return "/loader/glsl"; }

const char *LoaderGLSLManifest::GetDescription() { return "GLSL shader loader"; }

int LoaderGLSLManifest::GetVersion() { return 256; }

bool LoaderGLSLManifest::IsEnabled() { return true; }

IPlugin *LoaderGLSLManifest::GetInstance()
{
    if (!s_instance_)
        s_instance_ = new LoaderGLSL;
    return s_instance_;
}

} // namespace morv

MORV_PLUGIN_EXPORT morv::IPluginManifest *Initialize() { return new morv::LoaderGLSLManifest; }
