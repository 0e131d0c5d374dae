#pragma once

#include <iostream>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>

// Shader lookups that tolerate what is missing: no cache, no shader file, no
// variable of that name (the optimiser drops unused ones).
namespace shader_access
{

// The stage name a shader file's "#pragma stage" line uses for the type.
inline const char *StageName(morv::gpu::EShaderType type)
{
    switch (type)
    {
    case morv::gpu::EShaderType::Vertex: return "vertex";
    case morv::gpu::EShaderType::Hull: return "hull";
    case morv::gpu::EShaderType::Domain: return "domain";
    case morv::gpu::EShaderType::Geometry: return "geometry";
    case morv::gpu::EShaderType::Pixel: return "pixel";
    case morv::gpu::EShaderType::Compute: return "compute";
    case morv::gpu::EShaderType::None: break;
    }
    return "untyped";
}

// Whether the shader, loaded from the file name, may go into the pipeline's
// slot. A shader of another stage is named on standard error with both
// stages: the driver may crash on it, or draw a grey frame.
inline bool FitsSlot(morv::gpu::IShader *shader, const char *name, morv::gpu::EShaderStage slot)
{
    if (!shader)
        return true;
    const auto wanted = static_cast<morv::gpu::EShaderType>(static_cast<int>(slot) + 1);
    const morv::gpu::EShaderType type = shader->GetType();
    if (type == wanted)
        return true;
    std::cerr << "Kelvane: shader \"" << name << "\" is a " << StageName(type) << " shader (\"#pragma stage "
              << StageName(type) << "\"), but it is loaded for the " << StageName(wanted) << " stage; not used\n";
    return false;
}

// The shader of the file for the pipeline's slot; null when there is none or
// it is of another stage (named on standard error).
inline morv::gpu::IShader *LoadShader(const char *name, morv::gpu::EShaderStage slot)
{
    morv::gpu::IShader *shader =
        morv::Engine::gCache ? morv::Engine::gCache->Get<morv::gpu::IShader>(name) : nullptr;
    return FitsSlot(shader, name, slot) ? shader : nullptr;
}

inline morv::gpu::IShaderVariable *Variable(morv::gpu::IShader *shader, const char *name)
{
    return shader ? shader->GetVariable(name) : nullptr;
}

template <typename T>
void SetIf(morv::gpu::IShaderVariable *variable, const T &value)
{
    if (variable)
        variable->Set(value);
}

} // namespace shader_access
