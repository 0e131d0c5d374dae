// Opens a window and draws a sprite through the graphics device: a 4x4
// checker texture on a quad that sways, for a number of frames or until the
// window is closed.
//
//   usage: sprite [FRAMES]
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Platform.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace morv;

// A quad from the vertex's number alone, so no vertex buffer is needed.
const char *const kVertexShader = R"(#version 440 core
uniform float uTime;
out gl_PerVertex { vec4 gl_Position; };
out vec2 vUv;
void main() {
    vUv = vec2(gl_VertexID & 1, gl_VertexID >> 1);
    gl_Position = vec4((vUv - 0.5) * 0.8 + vec2(0.3 * sin(uTime), 0.0), 0.0, 1.0);
})";
const char *const kPixelShader = R"(#version 440 core
layout(binding = 0) uniform sampler2D uTexture;
in vec2 vUv;
out vec4 outColor;
void main() { outColor = texture(uTexture, vUv); })";

// What the device makes is owned here and released before Engine::Terminate.
void Draw(gpu::IGraphicsDevice &device, int frames)
{
    std::unique_ptr<gpu::IShader> vertex(device.CreateShader()), pixel(device.CreateShader());
    vertex->Compile(gpu::EShaderType::Vertex, kVertexShader);
    pixel->Compile(gpu::EShaderType::Pixel, kPixelShader);
    std::unique_ptr<gpu::IShaderPipeline> pipeline(device.CreateShaderPipeline());
    pipeline->SetShader(gpu::EShaderStage::Vertex, vertex.get());
    pipeline->SetShader(gpu::EShaderStage::Pixel, pixel.get());

    unsigned texels[16];
    for (int i = 0; i < 16; ++i)
        texels[i] = ((i ^ (i >> 2)) & 1) ? 0xff3080f0u : 0xffffffffu; // RGBA bytes, little-endian
    std::unique_ptr<gpu::ITexture> texture(device.CreateTexture());
    texture->Allocate({gpu::ETextureType::Texture2D, 4, 4, 0, 1, 0, gpu::ETextureFormat::RGBA8});
    texture->GetImage(0, 0)->Upload({gpu::ETextureFormat::RGBA8, 0, 0, 0, 4, 4, 1}, texels);
    texture->SetFilter(gpu::ETextureFilter::Nearest, gpu::ETextureFilter::Nearest, 0);

    std::unique_ptr<gpu::IVertexInput> quad(device.CreateVertexInput());
    quad->SetPrimitiveType(gpu::EPrimitiveType::TriangleStrip);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame != frames && !Engine::gWindow->ShouldClose(); ++frame)
    {
        device.Clear({0.1f, 0.1f, 0.12f, 1.0f}, 1.0f);
        device.SetShaderPipeline(pipeline.get());
        // Seconds, not frames: the sway keeps its speed at any frame rate.
        vertex->GetVariable("uTime")->Set(
            std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count());
        device.SetTexture(texture.get(), 0);
        device.Draw(quad.get(), 4);
        Engine::gWindow->Present();
    }
}

int main(int argc, char **argv)
{
    char *end = nullptr;
    const long frames = argc > 1 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc > 2 || (argc == 2 && (*end != '\0' || frames < 1)))
    {
        std::fprintf(stderr, "usage: sprite [FRAMES]\n");
        return 2;
    }
    // A failure says who found it and why; the program says it, once.
    StartResult started = Engine::Initialize("gl44-glfw", {MORV_PLUGIN_DIR});
    if (started)
        started = Engine::CreateContext(640, 360, false, false);
    if (started)
        Draw(*Engine::gGraphicsDevice, int(frames));
    else
        std::fprintf(stderr, "sprite: %s: %s\n", started.component.c_str(), started.message.c_str());
    Engine::Terminate();
    return started ? 0 : 1;
}
