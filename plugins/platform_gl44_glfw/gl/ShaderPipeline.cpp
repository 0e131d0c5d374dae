/*
 * Builds a program pipeline from separately compiled shaders. SetShader records the shader for its
 * stage and installs that shader's current program on the OpenGL pipeline. GetShader answers from
 * the record alone.
 */
#include "ShaderPipeline.h"

#include "Gl.h"
#include "Shader.h"

namespace morv
{
namespace gl44
{

namespace
{

GLbitfield StageBit(gpu::EShaderStage stage)
{
    switch (stage)
    {
    case gpu::EShaderStage::Vertex:
        return GL_VERTEX_SHADER_BIT;
    case gpu::EShaderStage::Hull:
        return GL_TESS_CONTROL_SHADER_BIT;
    case gpu::EShaderStage::Domain:
        return GL_TESS_EVALUATION_SHADER_BIT;
    case gpu::EShaderStage::Geometry:
        return GL_GEOMETRY_SHADER_BIT;
    case gpu::EShaderStage::Pixel:
        return GL_FRAGMENT_SHADER_BIT;
    case gpu::EShaderStage::Compute:
        return GL_COMPUTE_SHADER_BIT;
    }
    return 0;
}

} // namespace

ShaderPipeline::ShaderPipeline()
{
    glCreateProgramPipelines(1, &pipeline_);
}

ShaderPipeline::~ShaderPipeline()
{
    if (ContextIsCurrent())
        glDeleteProgramPipelines(1, &pipeline_);
}

void ShaderPipeline::SetShader(gpu::EShaderStage stage, gpu::IShader *shader)
{
    shaders_[stage] = shader;
    // The program number is taken at this call. If the shader compiles again later, SetShader must
    // be called again for the pipeline to use the new program.
    if (shader)
        glUseProgramStages(pipeline_, StageBit(stage), static_cast<Shader *>(shader)->Program());
}

gpu::IShader *ShaderPipeline::GetShader(gpu::EShaderStage stage)
{
    auto found = shaders_.find(stage);
    return found == shaders_.end() ? nullptr : found->second;
}

} // namespace gl44
} // namespace morv
