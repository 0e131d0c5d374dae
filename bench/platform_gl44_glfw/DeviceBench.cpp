// 10,000 indexed draws of a small quad with two uniform assignments each,
// issued through the device and as the same OpenGL calls made directly, in
// alternating rounds. Reports the median time per draw of the issuing
// thread's CPU time (the rasteriser's own threads excluded) and of wall time
// up to glFinish.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <morv/Gpu.h>

#include "gl/Gl.h"
#include "gl/GraphicsDevice.h"
#include "gl/Shader.h"
#include "gl/ShaderPipeline.h"
#include "gl/VertexInput.h"
#include "glfw/Window.h"

namespace
{

using namespace morv;

// Times one small quad drawn kDraws times three ways (direct OpenGL calls, the device with shader
// variables looked up by name each draw, and the device with the variables fetched once), each
// draw also setting an offset and a tint. Run brackets one pass of a draw function between
// glFinish calls and samples the thread CPU clock and the monotonic clock. Measure builds the
// buffers, vertex input, shaders and pipeline once, warms each variant, then records kRounds
// alternating samples per variant. It prints per-draw medians, with percentages relative to the
// raw variant, and "figure" lines. main must create the window and context before the device, and
// end the device before glfwTerminate.
const int kDraws = 10000;
const int kRounds = 21;

const char *const kVertex = R"(#version 440 core
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec2 position;
uniform vec2 offset;
void main() { gl_Position = vec4(position * 0.02 + offset, 0.0, 1.0); }
)";

const char *const kPixel = R"(#version 440 core
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
)";

// Folds a timespec into seconds as a double, so 3 s and 250,000,000 ns give 3.25.
double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Sample
{
    double cpu;
    double wall;
};

// The first glFinish drains earlier GPU work so it is not charged to this pass. The second makes
// the wall figure include rasterising every draw, while the thread CPU clock leaves out the
// driver's other threads.
Sample Run(const std::function<void(int)> &draw)
{
    glFinish();
    double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID);
    double wall = Seconds(CLOCK_MONOTONIC);
    for (int i = 0; i < kDraws; ++i)
        draw(i);
    glFinish();
    return {Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu, Seconds(CLOCK_MONOTONIC) - wall};
}

// Takes the vector by value, so sorting leaves the caller's samples in order. With 21 rounds the
// index is 10, the exact middle. An even count would take the upper of the two middle values.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Changes the uniform on every draw. The results stay near [-1, 1): i = 100 gives (3/50 - 1, 11/45
// - 1) = (-0.94, -0.756).
glm::vec2 Offset(int i)
{
    return glm::vec2(float(i % 97) / 50.0f - 1.0f, float(i % 89) / 45.0f - 1.0f);
}

void Measure(gl44::GraphicsDevice &device)
{
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    std::unique_ptr<gpu::IBuffer> vertices(device.CreateBuffer()), indexBuffer(device.CreateBuffer());
    vertices->Allocate(sizeof quad, gpu::EBufferFlags::DynamicStorage);
    vertices->Upload(0, sizeof quad, quad);
    indexBuffer->Allocate(sizeof indices, gpu::EBufferFlags::DynamicStorage);
    indexBuffer->Upload(0, sizeof indices, indices);
    std::unique_ptr<gpu::IVertexInput> input(device.CreateVertexInput());
    // Two Float32 components per vertex with an 8-byte stride, matching the packed quad array.
    input->AddAttributes({{vertices.get(), 2, gpu::EVertexType::Float32, false, 0, 8}});
    input->SetIndexBuffer(indexBuffer.get(), 6);

    std::unique_ptr<gpu::IShader> vertex(device.CreateShader()), pixel(device.CreateShader());
    vertex->Compile(gpu::EShaderType::Vertex, kVertex);
    pixel->Compile(gpu::EShaderType::Pixel, kPixel);
    std::unique_ptr<gpu::IShaderPipeline> pipeline(device.CreateShaderPipeline());
    pipeline->SetShader(gpu::EShaderStage::Vertex, vertex.get());
    pipeline->SetShader(gpu::EShaderStage::Pixel, pixel.get());
    device.SetShaderPipeline(pipeline.get());
    device.SetBlendState({true, gpu::EBlendFactor::SrcAlpha, gpu::EBlendFactor::OneMinusSrcAlpha});

    const glm::vec4 tint(1.0f, 0.5f, 0.25f, 0.5f);
    gpu::IVertexInput *in = input.get();
    gpu::IShaderPipeline *pipe = pipeline.get();

    // As a sprite renderer does it: the variables looked up by name for every draw.
    auto byName = [&](int i) {
        pipe->GetShader(gpu::EShaderStage::Vertex)->GetVariable("offset")->Set(Offset(i));
        pipe->GetShader(gpu::EShaderStage::Pixel)->GetVariable("tint")->Set(tint);
        device.DrawIndexed(in, -1);
    };
    // Fetched once here, so the cached variant skips both the stage lookup and the name lookup on
    // each draw.
    gpu::IShaderVariable *offsetVariable = vertex->GetVariable("offset");
    gpu::IShaderVariable *tintVariable = pixel->GetVariable("tint");
    auto cached = [&](int i) {
        offsetVariable->Set(Offset(i));
        tintVariable->Set(tint);
        device.DrawIndexed(in, -1);
    };
    // Both casts rely on the device returning its gl44 types. The raw variant can then reuse the
    // very programs and vertex array the device variants use.
    GLuint vertexProgram = static_cast<gl44::Shader *>(vertex.get())->Program();
    GLuint pixelProgram = static_cast<gl44::Shader *>(pixel.get())->Program();
    GLint offsetLocation = glGetUniformLocation(vertexProgram, "offset");
    GLint tintLocation = glGetUniformLocation(pixelProgram, "tint");
    GLuint vertexArray = static_cast<gl44::VertexInput *>(input.get())->Name();
    auto raw = [&](int i) {
        glm::vec2 offset = Offset(i);
        glProgramUniform2fv(vertexProgram, offsetLocation, 1, &offset.x);
        glProgramUniform4fv(pixelProgram, tintLocation, 1, &tint.x);
        glBindVertexArray(vertexArray);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        // The vertex array is unbound after each draw, so the raw variant also pays a bind per
        // draw.
        glBindVertexArray(0);
    };

    struct Variant
    {
        const char *name;
        const char *figure; // its name in the "figure" lines read by bench/run
        std::function<void(int)> draw;
        std::vector<double> cpu, wall;
    };
    // The warm-up samples below are discarded. Alternating the variants within each round spreads
    // clock or thermal drift over all three alike.
    Variant variants[] = {{"raw OpenGL", "raw", raw, {}, {}},
                          {"device, variables by name", "device_by_name", byName, {}, {}},
                          {"device, variables kept", "device_kept", cached, {}, {}}};
    // One warm-up round each, then alternating rounds.
    for (Variant &variant : variants)
        Run(variant.draw);
    for (int round = 0; round < kRounds; ++round)
        for (Variant &variant : variants)
        {
            Sample sample = Run(variant.draw);
            variant.cpu.push_back(sample.cpu);
            variant.wall.push_back(sample.wall);
        }

    // variants[0] must stay the raw variant, since every percentage is measured against it.
    const double rawCpu = Median(variants[0].cpu), rawWall = Median(variants[0].wall);
    std::printf("%d DrawIndexed with 2 uniform sets each, median of %d rounds (per draw)\n", kDraws, kRounds);
    for (const Variant &variant : variants)
    {
        double cpu = Median(variant.cpu), wall = Median(variant.wall);
        // Median seconds over 10,000 draws gives nanoseconds per draw: 0.005 s becomes 500.0 ns. A
        // variant 10 % slower than raw prints +10.0 %.
        std::printf("  %-27s cpu %7.1f ns (%+5.1f %%)   wall %7.1f ns (%+5.1f %%)\n", variant.name, cpu / kDraws * 1e9,
                    (cpu / rawCpu - 1) * 100, wall / kDraws * 1e9, (wall / rawWall - 1) * 100);
    }
    for (const Variant &variant : variants)
    {
        std::printf("figure %s_cpu %.3f ns\n", variant.figure, Median(variant.cpu) / kDraws * 1e9);
        std::printf("figure %s_wall %.3f ns\n", variant.figure, Median(variant.wall) / kDraws * 1e9);
    }
}

} // namespace

int main()
{
    if (!glfwInit())
        return 1;
    gl44::Window window;
    std::string problem;
    if (!window.Create(256, 256, false, problem))
    {
        std::fprintf(stderr, "%s\n", problem.c_str());
        glfwTerminate();
        return 1;
    }
    {
        // Scoped so that the device's destructor runs before glfwTerminate. Measure's own objects
        // are already gone by then.
        gl44::GraphicsDevice device;
        if (!device.Initialize(problem))
        {
            std::fprintf(stderr, "%s\n", problem.c_str());
            glfwTerminate();
            return 1;
        }
        // Every OpenGL object is released while the context exists.
        Measure(device);
    }
    glfwTerminate();
    return 0;
}
