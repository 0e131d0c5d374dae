/*
 * Loads shaders through the engine cache and refuses any whose stage does not fit the pipeline
 * slot they are loaded for. LoadShader checks a file's stage directive before the cache compiles
 * it, then checks the loaded shader's own type; both checks report through TypeFitsSlot, which
 * logs the mismatch with both stage names.
 */
#include "scene/ShaderAccess.h"

#include <memory>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Log.h>
#include <morv/Platform.h>

#include "StageDirectives.h"

namespace shader_access
{

namespace
{

morv::gpu::EShaderType TypeOfSlot(morv::gpu::EShaderStage slot)
{
    // Each shader type's value is one past its stage's, so this depends on both enums keeping the
    // same order.
    return static_cast<morv::gpu::EShaderType>(static_cast<int>(slot) + 1);
}

bool TypeFitsSlot(morv::gpu::EShaderType type, const char *name, morv::gpu::EShaderStage slot)
{
    const morv::gpu::EShaderType wanted = TypeOfSlot(slot);
    if (type == wanted)
        return true;
    morv::LogLine(morv::Severity::Warning, "Kelvane")
        << "shader \"" << name << "\" is a " << StageName(type) << " shader (\"#pragma stage " << StageName(type)
        << "\"), but it is loaded for the " << StageName(wanted) << " stage; not used";
    return false;
}

} // namespace

const char *StageName(morv::gpu::EShaderType type)
{
    switch (type)
    {
    case morv::gpu::EShaderType::Vertex:
        return "vertex";
    case morv::gpu::EShaderType::Hull:
        return "hull";
    case morv::gpu::EShaderType::Domain:
        return "domain";
    case morv::gpu::EShaderType::Geometry:
        return "geometry";
    case morv::gpu::EShaderType::Pixel:
        return "pixel";
    case morv::gpu::EShaderType::Compute:
        return "compute";
    case morv::gpu::EShaderType::None:
        break;
    }
    // None, and any value outside the enum, reads as untyped.
    return "untyped";
}

bool FitsSlot(morv::gpu::IShader *shader, const char *name, morv::gpu::EShaderStage slot)
{
    // A null shader passes: there is nothing to refuse, and the caller gets null either way.
    return !shader || TypeFitsSlot(shader->GetType(), name, slot);
}

morv::gpu::IShader *LoadShader(const char *name, morv::gpu::EShaderStage slot, bool *refused)
{
    using morv::Engine;
    // Cleared first, so a null return with refused false means there was no cache or no shader,
    // not a stage mismatch.
    if (refused)
        *refused = false;
    if (!Engine::gCache)
        return nullptr;
    // The loader compiles a file for the stage its directive names: check that
    // stage before the file is compiled at all.
    if (!Engine::gCache->Has(name) && Engine::gFilesystem)
    {
        std::unique_ptr<morv::IFile> file(Engine::gFilesystem->Open(name));
        const morv::gpu::EShaderType declared =
            file ? morv::ParseStageDirectives(file->ReadText()).stage : morv::gpu::EShaderType::None;
        // Without a stage the loader says so itself.
        if (declared != morv::gpu::EShaderType::None && !TypeFitsSlot(declared, name, slot))
        {
            if (refused)
                *refused = true;
            return nullptr;
        }
    }
    // Checked again after loading, which also covers a shader already in the cache and a file
    // without a directive.
    morv::gpu::IShader *shader = Engine::gCache->Get<morv::gpu::IShader>(name);
    if (!FitsSlot(shader, name, slot))
    {
        if (refused)
            *refused = true;
        return nullptr;
    }
    return shader;
}

} // namespace shader_access
