#pragma once

#include <morv/Gpu.h>

// Shader lookups that tolerate what is missing: no cache, no shader file, no
// variable of that name (the optimiser drops unused ones).
namespace shader_access
{

// The stage name a shader file's "#pragma stage" line uses for the type.
const char *StageName(morv::gpu::EShaderType type);

// Whether the shader, loaded from the file name, may go into the pipeline's
// slot. A shader of another stage is named in the log with both
// stages: the driver may crash on it, or draw a grey frame.
bool FitsSlot(morv::gpu::IShader *shader, const char *name, morv::gpu::EShaderStage slot);

// The shader of the file for the pipeline's slot, through the cache; null
// when there is none. A file whose "#pragma stage" names another stage is
// refused before it is compiled (compiling a pixel shader's source as a hull
// shader can crash the driver), named in the log, and refused is set.
morv::gpu::IShader *LoadShader(const char *name, morv::gpu::EShaderStage slot, bool *refused = nullptr);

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
