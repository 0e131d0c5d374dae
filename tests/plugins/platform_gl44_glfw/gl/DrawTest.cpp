// Drawing through the device in a real context, checked by reading pixels back.

#include <cstdint>
#include <vector>

#include <gtest/gtest-spi.h>

#include "GlFixture.h"
#include "LogCapture.h"

namespace
{

using namespace morv;
using Rgba = std::array<int, 4>;

// Corners of clip space, counterclockwise from bottom left, two floats each. The indices split the
// square into triangles (0,1,2) and (0,2,3) along the diagonal from bottom left to top right.
const float kQuad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
const uint32_t kQuadIndices[] = {0, 1, 2, 0, 2, 3};

// Maps clip positions -1..1 onto uv 0..1, so the window's bottom-left corner samples texel row 0,
// column 0.
const char *const kQuadVertex = GLSL_VERTEX_HEADER R"(
layout(location = 0) in vec2 position;
out vec2 uv;
void main() { uv = position * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }
)";

const char *const kTexturedPixel = R"(#version 440 core
layout(binding = 0) uniform sampler2D image;
in vec2 uv;
out vec4 colour;
void main() { colour = texture(image, uv); }
)";

const char *const kColourPixel = R"(#version 440 core
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
)";

// Lets each channel differ by one step, for blended and normalised values that may round either
// way.
void ExpectNear(const Rgba &actual, const Rgba &expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1) << "channel " << i;
}

class DrawTest : public GlTest
{
protected:
    // The full-window quad as an indexed input.
    gpu::IVertexInput *Quad()
    {
        // The input is owned by inputs_ and its two buffers by buffers_, so each call builds a
        // fresh input that lives until TearDown.
        auto *input = device_->CreateVertexInput();
        inputs_.emplace_back(input);
        gpu::VertexAttribute position;
        position.buffer = MakeBuffer(kQuad, sizeof kQuad);
        position.components = 2;
        position.type = gpu::EVertexType::Float32;
        // Two 4-byte floats per vertex.
        position.stride = 8;
        input->AddAttributes({position});
        input->SetIndexBuffer(MakeBuffer(kQuadIndices, sizeof kQuadIndices), 6);
        return input;
    }

    void TearDown() override
    {
        // The inputs are released before GlTest::TearDown clears the buffers they refer to.
        inputs_.clear();
        GlTest::TearDown();
    }

    std::vector<std::unique_ptr<gpu::IVertexInput>> inputs_;
};

TEST_F(DrawTest, TexturedQuadShowsTheTexture)
{
    // 2x2 texels, one per quadrant of the window; rows from the bottom.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::unique_ptr<gpu::ITexture> texture(device_->CreateTexture());
    gpu::TextureDesc desc;
    desc.type = gpu::ETextureType::Texture2D;
    desc.width = 2;
    desc.height = 2;
    texture->Allocate(desc);
    gpu::ImageRegion region;
    region.width = 2;
    region.height = 2;
    texture->GetImage(0, 0)->Upload(region, texels);
    // Nearest filtering keeps each quadrant one flat colour, with no blending across texel
    // borders.
    texture->SetFilter(gpu::ETextureFilter::Nearest, gpu::ETextureFilter::Nearest, 0);

    device_->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    device_->SetShaderPipeline(MakePipeline(kQuadVertex, kTexturedPixel));
    device_->SetTexture(texture.get(), 0);
    device_->DrawIndexed(Quad(), -1);

    // In the 64x64 window, (8,8) has uv about (0.13,0.13) and samples texel 0, red. (56,8) is
    // bottom right and green; the top row gives blue and white.
    EXPECT_EQ(Pixel(8, 8), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(Pixel(56, 8), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(Pixel(8, 56), (Rgba{0, 0, 255, 255}));
    EXPECT_EQ(Pixel(56, 56), (Rgba{255, 255, 255, 255}));
}

TEST_F(DrawTest, SourceAlphaBlendingMixesWithTheTarget)
{
    device_->Clear(glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), 1.0f);
    auto *pipeline = MakePipeline(kQuadVertex, kColourPixel);
    pipeline->GetShader(gpu::EShaderStage::Pixel)->GetVariable("tint")->Set(glm::vec4(1.0f, 0.0f, 0.0f, 0.25f));
    device_->SetShaderPipeline(pipeline);
    // With these factors, red is 0.25 * 255 = 63.75, about 64, and blue is 0.75 * 255 = 191.25,
    // about 191; ExpectNear absorbs the rounding.
    device_->SetBlendState({true, gpu::EBlendFactor::SrcAlpha, gpu::EBlendFactor::OneMinusSrcAlpha});
    device_->DrawIndexed(Quad(), -1);

    // 0.25 red over blue; alpha 0.25 * 0.25 + 1 * 0.75.
    ExpectNear(Pixel(32, 32), Rgba{64, 0, 191, 207});
}

TEST_F(DrawTest, IndexedDrawOfMinusOneUsesTheIndexBuffersCount)
{
    // Quad() creates the index buffer after the position buffer, so buffers_.back() on the next
    // lines is the index buffer, set again with a count of 3.
    auto *input = Quad();
    // Only the first triangle: below the diagonal from bottom left to top right.
    input->SetIndexBuffer(buffers_.back().get(), 3);
    device_->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    auto *pipeline = MakePipeline(kQuadVertex, kColourPixel);
    pipeline->GetShader(gpu::EShaderStage::Pixel)->GetVariable("tint")->Set(glm::vec4(1.0f));
    device_->SetShaderPipeline(pipeline);
    // -1 draws the count given with the index buffer, now 3 rather than 6.
    device_->DrawIndexed(input, -1);

    // (56,8) is bottom right, below the diagonal, so it is lit. (8,56) at top left lies in the
    // dropped second triangle and keeps the black clear.
    EXPECT_EQ(Pixel(56, 8), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(8, 56), (Rgba{0, 0, 0, 255}));
}

TEST_F(DrawTest, IndexedInstancedDrawsEveryInstanceInOneCall)
{
    device_->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    auto *pipeline = MakePipeline(kQuadVertex, kColourPixel);
    // One red step per instance. With additive One/One blending, 100 instances over the same
    // pixels add up to red 100, so the pixel counts the instances drawn.
    pipeline->GetShader(gpu::EShaderStage::Pixel)->GetVariable("tint")->Set(glm::vec4(1.0f / 255.0f, 0, 0, 1));
    device_->SetShaderPipeline(pipeline);
    device_->SetBlendState({true, gpu::EBlendFactor::One, gpu::EBlendFactor::One});

    // A lambda without captures converts to the plain function pointer glad holds, so the counter
    // and the saved entry point must be statics; both are reset on every run.
    static int calls = 0;
    calls = 0;
    static PFNGLDRAWELEMENTSINSTANCEDPROC original;
    original = glad_glDrawElementsInstanced;
    glad_glDrawElementsInstanced = [](GLenum mode, GLsizei count, GLenum type, const void *indices, GLsizei n) {
        ++calls;
        original(mode, count, type, indices, n);
    };
    device_->DrawIndexedInstanced(Quad(), 100, -1);
    // The real entry point is restored right after the draw, so later code calls GL directly.
    glad_glDrawElementsInstanced = original;

    // The device must issue one instanced call, not loop over the instances itself.
    EXPECT_EQ(calls, 1);
    // Each of the 100 instances covers both triangles of the quad once.
    EXPECT_EQ(Pixel(8, 56)[0], 100);
    EXPECT_EQ(Pixel(56, 8)[0], 100);
}

// Positions from the vertex and instance numbers alone: instance i draws a
// triangle in column i of ten.
const char *const kColumnsVertex = GLSL_VERTEX_HEADER R"(
void main()
{
    vec2 corner = vec2(gl_VertexID == 1 ? 1.0 : 0.0, gl_VertexID == 2 ? 1.0 : 0.0);
    vec2 origin = vec2(float(gl_InstanceID * 2) / 10.0, 0.0);
    gl_Position = vec4((origin + corner * vec2(0.1, 1.0)) * 2.0 - 1.0, 0.0, 1.0);
}
)";

TEST_F(DrawTest, DrawsWithoutVertexInputTakeVertexAndInstanceNumbers)
{
    auto *pipeline = MakePipeline(kColumnsVertex, kColourPixel);
    pipeline->GetShader(gpu::EShaderStage::Pixel)->GetVariable("tint")->Set(glm::vec4(1.0f));
    device_->SetShaderPipeline(pipeline);

    device_->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    // The checks expect five instances of three vertices. Instance i lands in column 2i, so
    // columns 0, 2, 4, 6 and 8 are lit and the odd ones stay black.
    device_->DrawInstanced(nullptr, 5, 3);
    // Columns are 6.4 pixels wide; sample inside each triangle near its base.
    for (int column = 0; column < 10; ++column)
    {
        int lit = column % 2 == 0 ? 255 : 0;
        // Column c starts at pixel c * 6.4. For column 2, 2 * 64 / 10 + 1 = 13 lies just inside
        // its left edge, and y = 1 is near the base, where the triangle is widest.
        EXPECT_EQ(Pixel(column * 64 / 10 + 1, 1)[0], lit) << "column " << column;
    }

    device_->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    // A plain draw of three vertices is instance 0 alone: pixel 1 in column 0 is lit, while pixel
    // 14 in column 2 stays black.
    device_->Draw(nullptr, 3);
    EXPECT_EQ(Pixel(1, 1)[0], 255);
    EXPECT_EQ(Pixel(14, 1)[0], 0);
}

// Location 0 the position; 1 an Int32 and 2 a UInt32, both beyond what a float
// holds exactly; 3 two normalised Int16 from a second buffer.
const char *const kAttributesVertex = GLSL_VERTEX_HEADER R"(
layout(location = 0) in vec2 position;
layout(location = 1) in int signedValue;
layout(location = 2) in uint unsignedValue;
layout(location = 3) in vec2 normalised;
out vec4 result;
void main()
{
    bool integers = signedValue == -123456789 && unsignedValue == 4000000001u;
    result = vec4(integers ? 1.0 : 0.0, normalised * 0.5 + 0.5, 1.0);
    gl_Position = vec4(position, 0.0, 1.0);
}
)";

const char *const kResultPixel = R"(#version 440 core
in vec4 result;
out vec4 colour;
void main() { colour = result; }
)";

TEST_F(DrawTest, IntegerAttributesArriveAsIntegersAndNormalisedAsFloats)
{
    struct Vertex
    {
        float x, y;
        int32_t signedValue;
        uint32_t unsignedValue;
    };
    // A single triangle reaching 3 in clip space covers the whole window.
    const Vertex vertices[] = {
        {-1, -1, -123456789, 4000000001u}, {3, -1, -123456789, 4000000001u}, {-1, 3, -123456789, 4000000001u}};
    const int16_t normalised[] = {-32767, 16384, -32767, 16384, -32767, 16384};
    gpu::IBuffer *vertexBuffer = MakeBuffer(vertices, sizeof vertices);
    gpu::IBuffer *normalisedBuffer = MakeBuffer(normalised, sizeof normalised);

    std::unique_ptr<gpu::IVertexInput> input(device_->CreateVertexInput());
    // Offsets 0, 8 and 12 match x, y, signedValue and unsignedValue in the 16-byte Vertex. The
    // boolean is set only on the Int16 pair, which the shader reads as floats.
    input->AddAttributes({
        {vertexBuffer, 2, gpu::EVertexType::Float32, false, 0, sizeof(Vertex)},
        {vertexBuffer, 1, gpu::EVertexType::Int32, false, 8, sizeof(Vertex)},
        {vertexBuffer, 1, gpu::EVertexType::UInt32, false, 12, sizeof(Vertex)},
        {normalisedBuffer, 2, gpu::EVertexType::Int16, true, 0, 4},
    });
    device_->SetShaderPipeline(MakePipeline(kAttributesVertex, kResultPixel));
    device_->Clear(glm::vec4(0.0f), 1.0f);
    // Red is 255 only if both integers arrive exactly. Green is -1 * 0.5 + 0.5 = 0. Blue is 16384
    // / 32767, about 0.5, times 0.5 plus 0.5 = 0.75, which is about 191.
    device_->Draw(input.get(), 3);

    // -32767 maps to -1, 16384 to about 0.5.
    ExpectNear(Pixel(32, 32), Rgba{255, 0, 191, 255});

    // Two buffers, two bindings, in the order the buffers first appeared.
    GLint binding = -1;
    // Attribute 3 is the Int16 pair, so its binding must name the second buffer.
    glGetVertexArrayIndexediv(static_cast<gl44::VertexInput *>(input.get())->Name(), 3,
                              GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(GLuint(binding), static_cast<gl44::Buffer *>(normalisedBuffer)->Name());
}

TEST_F(DrawTest, PrimitiveTypesTranslateAndSixKeepsTheLast)
{
    gl44::VertexInput input;
    // A new input starts in triangle mode.
    EXPECT_EQ(input.Mode(), GLenum(GL_TRIANGLES));
    // The pairs run in order, so each expectation depends on the one before: 6 repeats the
    // previous mode (fan, then points), and 9 and 3 both give GL_TRIANGLES.
    const std::pair<int, GLenum> cases[] = {
        {0, GL_POINTS},       {1, GL_LINES},  {2, GL_LINE_STRIP}, {4, GL_TRIANGLE_STRIP}, {5, GL_TRIANGLE_FAN},
        {6, GL_TRIANGLE_FAN}, {0, GL_POINTS}, {6, GL_POINTS},     {9, GL_TRIANGLES},      {3, GL_TRIANGLES}};
    for (const auto &[type, mode] : cases)
    {
        input.SetPrimitiveType(gpu::EPrimitiveType(type));
        EXPECT_EQ(input.Mode(), mode) << "type " << type;
    }
}

const char *const kTwoTargetsPixel = R"(#version 440 core
layout(location = 0) out vec4 first;
layout(location = 1) out vec4 second;
void main() { first = vec4(1.0, 0.5, 0.0, 1.0); second = vec4(0.0, 0.25, 1.0, 1.0); }
)";

TEST_F(DrawTest, RenderTargetWithTwoColourAttachmentsReceivesBothOutputs)
{
    std::unique_ptr<gpu::ITexture> textures[2] = {
        std::unique_ptr<gpu::ITexture>(device_->CreateTexture()),
        std::unique_ptr<gpu::ITexture>(device_->CreateTexture()),
    };
    gpu::TextureDesc desc;
    desc.type = gpu::ETextureType::Texture2D;
    desc.width = 8;
    desc.height = 8;
    for (auto &texture : textures)
        texture->Allocate(desc);

    std::unique_ptr<gpu::IRenderTarget> target(device_->CreateRenderTarget());
    target->Attach(gpu::kColorAttachment0, textures[1]->GetImage(0, 0));
    // Attaching again replaces the earlier image.
    target->Attach(gpu::kColorAttachment0, textures[0]->GetImage(0, 0));
    target->Attach(gpu::kColorAttachment0 + 1, textures[1]->GetImage(0, 0));
    EXPECT_EQ(target->GetAttachment(gpu::kColorAttachment0), textures[0]->GetImage(0, 0));
    // Two colour attachments after three Attach calls, since the second call replaced the first.
    EXPECT_EQ(static_cast<gl44::RenderTarget *>(target.get())->ColorCount(), 2u);
    EXPECT_EQ(
        glCheckNamedFramebufferStatus(static_cast<gl44::RenderTarget *>(target.get())->Framebuffer(), GL_FRAMEBUFFER),
        GLenum(GL_FRAMEBUFFER_COMPLETE));

    device_->SetRenderTarget(target.get());
    // The viewport is narrowed to the 8x8 textures for this draw and restored afterwards, since
    // SetUp does not reset it and later tests would otherwise draw into an 8x8 corner.
    glViewport(0, 0, 8, 8);
    device_->Clear(glm::vec4(0.0f), 1.0f);
    device_->SetShaderPipeline(MakePipeline(kQuadVertex, kTwoTargetsPixel));
    device_->DrawIndexed(Quad(), 6);
    device_->SetRenderTarget(nullptr);
    glViewport(0, 0, kSize, kSize);

    // 8x8 RGBA8 is 256 bytes. Byte 100 starts texel 25, which is row 3, column 1, inside the quad.
    std::vector<uint8_t> first(8 * 8 * 4), second(8 * 8 * 4);
    gpu::ImageRegion region;
    textures[0]->GetImage(0, 0)->Download(region, int(first.size()), first.data());
    textures[1]->GetImage(0, 0)->Download(region, int(second.size()), second.data());
    // 0.5 * 255 = 127.5 comes back as 128 within the tolerance, and 0.25 * 255 = 63.75 as 64.
    ExpectNear(Rgba{first[100], first[101], first[102], first[103]}, Rgba{255, 128, 0, 255});
    ExpectNear(Rgba{second[100], second[101], second[102], second[103]}, Rgba{0, 64, 255, 255});

    // Back on the back buffer, drawing reaches the window again.
    device_->Clear(glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(Pixel(32, 32), (Rgba{0, 255, 0, 255}));

    target->Detach(gpu::kColorAttachment0 + 1);
    EXPECT_EQ(target->GetAttachment(gpu::kColorAttachment0 + 1), nullptr);
    // No depth image was ever attached.
    EXPECT_EQ(target->GetAttachment(gpu::kDepthAttachment), nullptr);
}

// The check every GPU fixture holds: a GL error the driver reports fails the
// test and names the driver's message.
TEST_F(GlTest, GlErrorFailsTheTest)
{
    // Without debug output, the driver's messages never arrive, so the test skips rather than
    // fails.
    if (!glIsEnabled(GL_DEBUG_OUTPUT))
        GTEST_SKIP() << "GL debug output is off in this build (CMake option MORV_GL_DEBUG)";
    // The invalid capability passed to glEnable makes GL report GL_INVALID_ENUM.
    // EXPECT_NONFATAL_FAILURE passes only if the block records a nonfatal failure whose text
    // contains the given message.
    EXPECT_NONFATAL_FAILURE(
        {
            GlErrorCheck check;
            glEnable(0x1234);
        },
        "GL error: GL_INVALID_ENUM");
    // A test capturing its log lines still fails on a GL error.
    EXPECT_NONFATAL_FAILURE(
        {
            GlErrorCheck check;
            morv::test::LogCapture log;
            glEnable(0x1234);
            EXPECT_TRUE(log.Lines().empty());
        },
        "GL error: GL_INVALID_ENUM");
    // Clears the error flag left by the invalid calls; otherwise TearDown's check that glGetError
    // returns GL_NO_ERROR would fail.
    glGetError();
}

} // namespace
