#include "LoadingScreen.h"

#include "PlayerLog.h"

#include <cstdint>

#include <glm/vec4.hpp>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

using namespace morv;
using namespace morv::gpu;

namespace
{

const char *const kVertexSource =
    "#version 440 core\n"
    "layout(location = 0) in vec2 attrPosition;out gl_PerVertex { vec4 gl_Position; };out vec2 vUv;"
    "void main() { gl_Position = vec4(attrPosition, 0.0, 1.0); vUv = attrPosition.xy * 0.5 + vec2(0.5); "
    "vUv.y = 1.0 - vUv.y; }";

const char *const kPixelSource =
    "#version 440 core\n"
    "uniform sampler2D loaderTex;in vec2 vUv;layout(location = 0) out vec4 fragColor;"
    "void main() { fragColor = texture(loaderTex, vUv); }";

const float kCorners[8] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
const uint32_t kIndices[6] = {0, 1, 2, 0, 2, 3};

} // namespace

LoadingScreen::LoadingScreen()
{
    IGraphicsDevice *device = Engine::gGraphicsDevice;
    if (device == nullptr)
        return;

    Pixmap *picture = Engine::gCache ? Engine::gCache->Get<Pixmap>("loader.png") : nullptr;
    if (picture != nullptr)
    {
        texture_ = device->CreateTexture();
        texture_->CreateFromPixmap(picture, false);
        // Stretched with smoothing, the picture's edges would otherwise blend
        // in the opposite edge's texels.
        texture_->SetWrap(ETextureWrap::ClampToEdge, ETextureWrap::ClampToEdge);
    }
    else
    {
        const bool present = Engine::gFilesystem && Engine::gFilesystem->Exists("loader.png");
        Log(morv::Severity::Warning) << (present
                                             ? "loading picture \"loader.png\" cannot be loaded (not a PNG, damaged, "
                                               "cut short or too large)"
                                             : "no loading picture \"loader.png\" in the data directory")
                                     << "; loading on a cleared screen";
    }

    vertexBuffer_ = device->CreateBuffer();
    vertexBuffer_->Allocate(sizeof(kCorners), EBufferFlags::DynamicStorage);
    vertexBuffer_->Upload(0, sizeof(kCorners), kCorners);
    indexBuffer_ = device->CreateBuffer();
    indexBuffer_->Allocate(sizeof(kIndices), EBufferFlags::DynamicStorage);
    indexBuffer_->Upload(0, sizeof(kIndices), kIndices);

    vertexInput_ = device->CreateVertexInput();
    vertexInput_->AddAttribute({vertexBuffer_, 2, EVertexType::Float32, false, 0, 8}, 0);
    vertexInput_->SetIndexBuffer(indexBuffer_, 6);

    vertexShader_ = device->CreateShader();
    vertexShader_->Compile(EShaderType::Vertex, kVertexSource);
    pixelShader_ = device->CreateShader();
    pixelShader_->Compile(EShaderType::Pixel, kPixelSource);

    pipeline_ = device->CreateShaderPipeline();
    pipeline_->SetShader(EShaderStage::Vertex, vertexShader_);
    pipeline_->SetShader(EShaderStage::Pixel, pixelShader_);

    if (IShaderVariable *sampler = pixelShader_->GetVariable("loaderTex"))
        sampler->Set(0);
}

LoadingScreen::~LoadingScreen()
{
    delete vertexInput_;
    delete indexBuffer_;
    delete vertexBuffer_;
    delete pipeline_;
    delete vertexShader_;
    delete pixelShader_;
    delete texture_;
}

void LoadingScreen::Show()
{
    IGraphicsDevice *device = Engine::gGraphicsDevice;
    if (device == nullptr)
        return;
    device->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 0.0f), 1.0f);
    if (texture_ != nullptr)
    {
        device->SetTexture(texture_, 0);
        device->SetShaderPipeline(pipeline_);
        device->DrawIndexed(vertexInput_, -1);
        device->SetShaderPipeline(nullptr);
    }
    if (Engine::gWindow != nullptr)
        Engine::gWindow->Present();
}
