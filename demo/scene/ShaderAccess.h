#pragma once

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>

// Shader lookups that tolerate what is missing: no cache, no shader file, no
// variable of that name (the optimiser drops unused ones).
namespace shader_access
{

inline morv::gpu::IShader *LoadShader(const char *name)
{
    return morv::Engine::gCache ? morv::Engine::gCache->Get<morv::gpu::IShader>(name) : nullptr;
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
