#include "scene/LayeredSpriteRenderer.h"
#include "scene/ShaderAccess.h"

#include "scene/Camera.h"
#include "scene/DrawHelpers.h"
#include "scene/Entity.h"
#include "scene/SpriteDef.h"

#include <morv/Cache.h>
#include <morv/Engine.h>

using namespace morv::gpu;
using namespace shader_access;

namespace
{

const float kQuadCorners[8] = {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
const uint32_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// The shaders receive the parallax value times this.
constexpr float kParallaxUnit = 0.001f;

} // namespace

LayeredSpriteRenderer::LayeredSpriteRenderer()
{
    IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    if (device)
    {
        pipeline_ = device->CreateShaderPipeline();
        IShader *vertexShader = LoadShader("shaders/layered_sprite_vs.glsl", EShaderStage::Vertex);
        IShader *pixelShader = LoadShader("shaders/layered_sprite_ps.glsl", EShaderStage::Pixel);
        pipeline_->SetShader(EShaderStage::Vertex, vertexShader);
        pipeline_->SetShader(EShaderStage::Pixel, pixelShader);
        // Variables are the same objects on every lookup: find them once.
        uniforms_.view.Find(vertexShader);
        uniforms_.spriteLayer = Variable(vertexShader, "uSpriteLayer");
        uniforms_.spritePosition = Variable(vertexShader, "uSpritePosition");
        uniforms_.spriteSize = Variable(vertexShader, "uSpriteSize");
        uniforms_.spriteScale = Variable(vertexShader, "uSpriteScale");
        uniforms_.spriteNumFrames = Variable(vertexShader, "uSpriteNumFrames");
        uniforms_.spriteCurrentFrame = Variable(vertexShader, "uSpriteCurrentFrame");
        uniforms_.texInput = Variable(pixelShader, "uTexInput");
        uniforms_.spriteAlpha = Variable(pixelShader, "uSpriteAlpha");

        quadVertices_ = CreateFilledBuffer(*device, kQuadCorners, sizeof(kQuadCorners));
        quadIndices_ = CreateFilledBuffer(*device, kQuadIndices, sizeof(kQuadIndices));
        vertexInput_ = device->CreateVertexInput();
        vertexInput_->AddAttribute({quadVertices_, 2, EVertexType::Float32, false, 0, 8}, 0);
        vertexInput_->SetIndexBuffer(quadIndices_, 6);
        vertexInput_->SetPrimitiveType(EPrimitiveType::Triangles);
    }
    blendState_ = AlphaBlend();
    particles_ = std::make_unique<ParticleSystem>();
}

LayeredSpriteRenderer::~LayeredSpriteRenderer()
{
    particles_.reset();
    delete vertexInput_;
    delete quadIndices_;
    delete quadVertices_;
    delete pipeline_;
}

void LayeredSpriteRenderer::AddToLayer(Entity *entity)
{
    const float value = entity->layer;
    // Few layers: a linear search from the top finds the place fastest.
    size_t position = layerCount_;
    while (position > 0 && layers_[position - 1].value > value)
        --position;
    if (position > 0 && layers_[position - 1].value == value)
    {
        layers_[position - 1].entities.push_back(entity);
        return;
    }
    // A new layer at position: rotate a spare list into place.
    if (layerCount_ == layers_.size())
        layers_.push_back(Layer{});
    for (size_t i = layerCount_; i > position; --i)
        std::swap(layers_[i], layers_[i - 1]);
    ++layerCount_;
    layers_[position].value = value;
    layers_[position].entities.clear();
    layers_[position].entities.push_back(entity);
}

void LayeredSpriteRenderer::Draw(const Camera *camera)
{
    Render(camera, true, true);
}

void LayeredSpriteRenderer::EmitWithoutDrawing()
{
    Render(nullptr, false, true);
}

void LayeredSpriteRenderer::DrawWithoutEmitting(const Camera *camera)
{
    Render(camera, true, false);
}

void LayeredSpriteRenderer::Render(const Camera *camera, bool draw, bool emit)
{
    IGraphicsDevice *device = draw ? morv::Engine::gGraphicsDevice : nullptr;
    const Camera view = camera ? *camera : Camera{};
    const glm::vec2 cameraPosition(view.x, view.y);
    const float parallaxFactor = parallax_ * kParallaxUnit;
    if (device)
    {
        device->SetBlendState(blendState_);
        device->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        device->SetShaderPipeline(pipeline_);
    }
    if (draw)
    {
        uniforms_.view.Set(screenSize_, parallaxFactor, cameraPosition, view.scale);
    }

    for (size_t l = 0; l < layerCount_; ++l)
    {
        Layer &layer = layers_[l];
        if (draw)
            SetIf(uniforms_.spriteLayer, layer.value);
        for (Entity *entity : layer.entities)
        {
            SpriteDef *sprite = entity->sprite;
            if (!sprite)
                continue;
            if (draw)
            {
                SetIf(uniforms_.spritePosition, glm::vec2(entity->x, entity->y));
                SetIf(uniforms_.spriteSize,
                      glm::vec2(sprite->width / static_cast<float>(sprite->frameCount), sprite->height));
                SetIf(uniforms_.spriteScale, entity->scale);
                SetIf(uniforms_.spriteNumFrames, static_cast<float>(sprite->frameCount));
                SetIf(uniforms_.spriteCurrentFrame, static_cast<float>(sprite->currentFrame));
                SetIf(uniforms_.texInput, 0);
                SetIf(uniforms_.spriteAlpha, entity->alpha);
            }
            if (device)
            {
                device->SetTexture(sprite->texture, 0);
                device->DrawIndexed(vertexInput_, -1);
            }
            if (emit)
            {
                for (uint32_t i = 0; i < entity->particleRate; ++i)
                    particles_->Emit(entity->x, entity->y);
            }
        }
        layer.entities.clear();
    }
    layerCount_ = 0;

    if (device)
        device->SetShaderPipeline(nullptr);
    if (draw)
        particles_->Draw(view.scale, parallaxFactor, cameraPosition, screenSize_);
}
