#pragma once

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// The graphics device on OpenGL 4.4 with direct state access. It shadows the
// blend and depth state so that redundant state calls never reach OpenGL, and
// assumes that nothing else changes those states.
class GraphicsDevice : public gpu::IGraphicsDevice
{
public:
    ~GraphicsDevice() override;

    // Loads the OpenGL entry points for the current context; false (said in
    // problem) when that fails or the context lacks OpenGL 4.4 or
    // GL_ARB_direct_state_access. The shadow is reset either way.
    bool Initialize(std::string &problem) override;
    gpu::IBuffer *CreateBuffer() override;
    gpu::IRenderTarget *CreateRenderTarget() override;
    gpu::IShader *CreateShader() override;
    gpu::IShaderPipeline *CreateShaderPipeline() override;
    gpu::ITexture *CreateTexture() override;
    gpu::IVertexInput *CreateVertexInput() override;
    bool ReservedQuery() override;
    void ReservedAction() override;
    void SetBlendState(const gpu::BlendState &state) override;
    void SetDepthState(const gpu::DepthState &state) override;
    void SetReservedStateA(void *value) override;
    void SetReservedStateB(void *value) override;
    void SetRenderTarget(gpu::IRenderTarget *target) override;
    void Clear(const glm::vec4 &color, float depth) override;
    void SetShaderPipeline(gpu::IShaderPipeline *pipeline) override;
    void SetTexture(gpu::ITexture *texture, unsigned unit) override;
    void Draw(gpu::IVertexInput *input, int vertexCount) override;
    void DrawIndexed(gpu::IVertexInput *input, int indexCount) override;
    void DrawInstanced(gpu::IVertexInput *input, int instanceCount, int vertexCount) override;
    void DrawIndexedInstanced(gpu::IVertexInput *input, int instanceCount, int indexCount) override;
    // GL_MAX_TEXTURE_SIZE, read once by Initialize.
    unsigned MaxTextureSize() override;

private:
    bool blendEnabled_ = false;
    gpu::EBlendFactor blendSource_ = gpu::EBlendFactor::Zero;
    gpu::EBlendFactor blendDestination_ = gpu::EBlendFactor::Zero;
    bool depthTestEnabled_ = false;
    bool depthWriteEnabled_ = false;
    gpu::ECompareFunction depthFunction_ = gpu::ECompareFunction::Never;
    // A core context draws only with some vertex array bound: draws without a
    // vertex input bind this empty one.
    unsigned emptyVertexArray_ = 0;
    unsigned maxTextureSize_ = 0;
};

} // namespace gl44
} // namespace morv
