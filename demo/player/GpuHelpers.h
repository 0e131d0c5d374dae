#pragma once

#include <memory>

#include <morv/Gpu.h>

#include "scene/DrawHelpers.h"

namespace kelvane
{

// Owning handles, the quad, alpha blending and filled buffers come from
// scene/DrawHelpers.h, shared with the sprite renderer and the particles.
using ::GpuPtr;
using ::Quad;

// A pipeline of a vertex and a pixel shader whose source is part of the
// program, so it needs no shader file.
class BuiltInPipeline
{
public:
    BuiltInPipeline(morv::gpu::IGraphicsDevice &device, const char *vertexSource, const char *pixelSource);
    BuiltInPipeline(const BuiltInPipeline &) = delete;
    BuiltInPipeline &operator=(const BuiltInPipeline &) = delete;

    morv::gpu::IShaderPipeline *Pipeline() const { return pipeline_.get(); }
    morv::gpu::IShader *VertexShader() const { return vertexShader_.get(); }
    morv::gpu::IShader *PixelShader() const { return pixelShader_.get(); }

private:
    GpuPtr<morv::gpu::IShader> vertexShader_;
    GpuPtr<morv::gpu::IShader> pixelShader_;
    GpuPtr<morv::gpu::IShaderPipeline> pipeline_;
};

} // namespace kelvane
