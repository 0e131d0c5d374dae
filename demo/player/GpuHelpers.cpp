#include "GpuHelpers.h"

#include "scene/DrawHelpers.h"

#include <cstdint>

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

Quad::Quad(IGraphicsDevice &device, float low, float high)
{
    const float corners[8] = {low, low, high, low, high, high, low, high};
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    corners_.reset(CreateFilledBuffer(device, corners, sizeof(corners)));
    indices_.reset(CreateFilledBuffer(device, indices, sizeof(indices)));
    input_.reset(device.CreateVertexInput());
    input_->AddAttribute({corners_.get(), 2, EVertexType::Float32, false, 0, 8}, 0);
    input_->SetIndexBuffer(indices_.get(), 6);
    input_->SetPrimitiveType(EPrimitiveType::Triangles);
}

BuiltInPipeline::BuiltInPipeline(IGraphicsDevice &device, const char *vertexSource, const char *pixelSource)
    : vertexShader_(CompiledShader(device, EShaderType::Vertex, vertexSource)),
      pixelShader_(CompiledShader(device, EShaderType::Pixel, pixelSource)), pipeline_(device.CreateShaderPipeline())
{
    pipeline_->SetShader(EShaderStage::Vertex, vertexShader_.get());
    pipeline_->SetShader(EShaderStage::Pixel, pixelShader_.get());
}

} // namespace kelvane
