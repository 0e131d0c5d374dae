#pragma once

#include <array>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <morv/Gpu.h>

#include "GlErrorCheck.h"

#include "gl/Gl.h"
#include "gl/GraphicsDevice.h"
#include "glfw/Window.h"
#include "gl/Buffer.h"
#include "gl/RenderTarget.h"
#include "gl/Shader.h"
#include "gl/Texture.h"
#include "gl/VertexInput.h"

// One hidden-cursor window with its 4.4 core context and an initialised device
// for the whole test process; every test starts from the device's initial
// state, drawing into the window's 64x64 back buffer.
class GlTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    static constexpr int kSize = 64;

    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A pipeline of a vertex and a pixel shader; the shaders belong to the fixture.
    morv::gpu::IShaderPipeline *MakePipeline(const std::string &vertex, const std::string &pixel);
    // A buffer holding the bytes, allocated for Upload.
    morv::gpu::IBuffer *MakeBuffer(const void *data, int size);
    // RGBA8 of the current read framebuffer at (x, y), y from the bottom.
    static std::array<int, 4> Pixel(int x, int y);

    static morv::gl44::GraphicsDevice *device_;

    // Owned resources, released after each test.
    std::vector<std::unique_ptr<morv::gpu::IShader>> shaders_;
    std::vector<std::unique_ptr<morv::gpu::IShaderPipeline>> pipelines_;
    std::vector<std::unique_ptr<morv::gpu::IBuffer>> buffers_;

private:
    static morv::gl44::Window *window_;
};

// The vertex stage's built-in block, needed in a pipeline.
#define GLSL_VERTEX_HEADER "#version 440 core\nout gl_PerVertex { vec4 gl_Position; };\n"
