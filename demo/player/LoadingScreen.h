#pragma once

namespace morv
{
namespace gpu
{
class IBuffer;
class IShader;
class IShaderPipeline;
class ITexture;
class IVertexInput;
} // namespace gpu
} // namespace morv

// The still picture "loader.png" stretched over the window while the
// presentation loads. Its shaders are built in, so it needs no shader file.
class LoadingScreen
{
public:
    // Creates the quad, the shaders and the texture (none when the picture
    // cannot be loaded: the screen then stays cleared).
    LoadingScreen();
    ~LoadingScreen();
    LoadingScreen(const LoadingScreen &) = delete;
    LoadingScreen &operator=(const LoadingScreen &) = delete;

    // Draws the picture and presents it.
    void Show();

private:
    morv::gpu::IBuffer *indexBuffer_ = nullptr;
    morv::gpu::IBuffer *vertexBuffer_ = nullptr;
    morv::gpu::IShader *vertexShader_ = nullptr;
    morv::gpu::IShader *pixelShader_ = nullptr;
    morv::gpu::IShaderPipeline *pipeline_ = nullptr;
    morv::gpu::ITexture *texture_ = nullptr;
    morv::gpu::IVertexInput *vertexInput_ = nullptr;
};
