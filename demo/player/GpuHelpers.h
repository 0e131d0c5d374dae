#pragma once

#include <memory>

#include <morv/Gpu.h>

namespace kelvane
{

// The player's GPU objects are created by the platform plug-in and deleted
// through their interfaces. Members holding them are declared so that what
// refers to another object goes first (a vertex input before its buffers, a
// pipeline before its shaders), and every owner is gone before the plug-in
// unloads.
template <typename T>
using GpuPtr = std::unique_ptr<T>;

// Alpha blending and filled buffers come from scene/DrawHelpers.h, shared
// with the sprite renderer and the particles.

// A square as two indexed triangles: corner (x, y) in [low, high] in both
// axes is attribute 0 (two floats). (-1, 1) covers the frame in clip space;
// (0, 1) is a unit cell for instanced quads, which add their own attributes to
// Input().
class Quad
{
public:
    Quad(morv::gpu::IGraphicsDevice &device, float low, float high);
    Quad(const Quad &) = delete;
    Quad &operator=(const Quad &) = delete;

    morv::gpu::IVertexInput *Input() const { return input_.get(); }

private:
    GpuPtr<morv::gpu::IBuffer> corners_;
    GpuPtr<morv::gpu::IBuffer> indices_;
    GpuPtr<morv::gpu::IVertexInput> input_;
};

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
