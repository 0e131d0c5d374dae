/*
 * Creates one GLFW window and one GL 4.4 device for the whole process, shares them with every test
 * through static pointers, and gives each test a reset device and helpers that make shaders,
 * pipelines and buffers. The per-test vectors own everything the helpers make. SetUpTestSuite
 * creates the device only after the window exists. SetUp resets blend, depth, render target,
 * pipeline and texture unit 0. TearDown checks that no GL error is pending, then frees the test's
 * resources.
 */
#include "GlFixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace morv;

gl44::GraphicsDevice *GlTest::device_ = nullptr;
gl44::Window *GlTest::window_ = nullptr;

void GlTest::SetUpTestSuite()
{
    // Later suites find the window already made and reuse it.
    if (window_)
        return;
    // Both live until the process ends: the context is shared by every test.
    if (!glfwInit())
        std::abort();
    window_ = new gl44::Window;
    std::string problem;
    if (!window_->Create(kSize, kSize, false, problem))
    {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    device_ = new gl44::GraphicsDevice;
    if (!device_->Initialize(problem))
    {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
}

void GlTest::SetUp()
{
    device_->SetBlendState(gpu::BlendState{});
    device_->SetDepthState(gpu::DepthState{});
    device_->SetRenderTarget(nullptr);
    device_->SetShaderPipeline(nullptr);
    device_->SetTexture(nullptr, 0);
}

void GlTest::TearDown()
{
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Pipelines are released before the shaders they point to.
    pipelines_.clear();
    shaders_.clear();
    buffers_.clear();
}

gpu::IShaderPipeline *GlTest::MakePipeline(const std::string &vertex, const std::string &pixel)
{
    auto *vertexShader = device_->CreateShader();
    vertexShader->Compile(gpu::EShaderType::Vertex, vertex);
    auto *pixelShader = device_->CreateShader();
    pixelShader->Compile(gpu::EShaderType::Pixel, pixel);
    shaders_.emplace_back(vertexShader);
    shaders_.emplace_back(pixelShader);
    auto *pipeline = device_->CreateShaderPipeline();
    pipeline->SetShader(gpu::EShaderStage::Vertex, vertexShader);
    pipeline->SetShader(gpu::EShaderStage::Pixel, pixelShader);
    pipelines_.emplace_back(pipeline);
    return pipeline;
}

gpu::IBuffer *GlTest::MakeBuffer(const void *data, int size)
{
    auto *buffer = device_->CreateBuffer();
    buffer->Allocate(size, gpu::EBufferFlags::DynamicStorage);
    buffer->Upload(0, size, data);
    buffers_.emplace_back(buffer);
    return buffer;
}

std::array<int, 4> GlTest::Pixel(int x, int y)
{
    unsigned char texel[4] = {};
    // A 1x1 GL_RGBA / GL_UNSIGNED_BYTE read fills exactly the four bytes of texel.
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return {texel[0], texel[1], texel[2], texel[3]};
}
