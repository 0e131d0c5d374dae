/*
 * Compiles the program's own vertex and pixel shader source and attaches both shaders to a new
 * pipeline.
 */
#include "GpuHelpers.h"

#include "scene/DrawHelpers.h"

using namespace morv::gpu;

namespace kelvane
{

namespace
{

GpuPtr<IShader> CompiledShader(IGraphicsDevice &device, EShaderType type, const char *source)
{
    GpuPtr<IShader> shader(device.CreateShader());
    shader->Compile(type, source);
    return shader;
}

} // namespace

// The shaders are members declared before pipeline_, so they are built before it and destroyed
// after it.
BuiltInPipeline::BuiltInPipeline(IGraphicsDevice &device, const char *vertexSource, const char *pixelSource)
    : vertexShader_(CompiledShader(device, EShaderType::Vertex, vertexSource)),
      pixelShader_(CompiledShader(device, EShaderType::Pixel, pixelSource)), pipeline_(device.CreateShaderPipeline())
{
    pipeline_->SetShader(EShaderStage::Vertex, vertexShader_.get());
    pipeline_->SetShader(EShaderStage::Pixel, pixelShader_.get());
}

} // namespace kelvane
