/*
 * Draws each frame's entities as textured quads in layer order, then draws the particles they
 * emit. It switches to an entity's own effect pipeline or blend mode only when these change.
 * AddToLayer collects the frame's entities; Draw, DrawWithoutEmitting or EmitWithoutDrawing then
 * sorts them, walks them once through Render and empties the list, so entities must be added again
 * every frame. The sprite, particle and effect pipelines all read the same ShowUniforms, which is
 * pushed to each before a drawn frame. Without a graphics device no pipeline or quad is made, yet
 * sorting and emission still run.
 */
#include "scene/LayeredSpriteRenderer.h"
#include "scene/ShaderAccess.h"

#include "scene/Camera.h"
#include "scene/DrawHelpers.h"
#include "scene/Entity.h"
#include "scene/SpriteDef.h"

#include <algorithm>
#include <cmath>

#include <morv/Cache.h>
#include <morv/Engine.h>

using namespace morv::gpu;
using namespace shader_access;

namespace
{

const char *const kSpriteVertexFile = "shaders/layered_sprite_vs.glsl";
const char *const kSpritePixelFile = "shaders/layered_sprite_ps.glsl";

// Four corners as (x, y) pairs from -1 to 1: top left, bottom left, bottom right, top right.
const float kQuadCorners[8] = {-1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f};
// The shaders receive the parallax value times this.
constexpr float kParallaxUnit = 0.001f;

} // namespace

LayeredSpriteRenderer::LayeredSpriteRenderer()
{
    IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    // Without a device, pipeline_ and quad_ stay null, and the slots below are found against null
    // shaders.
    if (device)
    {
        pipeline_.reset(device->CreateShaderPipeline());
        IShader *vertexShader = LoadShader(kSpriteVertexFile, EShaderStage::Vertex);
        IShader *pixelShader = LoadShader(kSpritePixelFile, EShaderStage::Pixel);
        pipeline_->SetShader(EShaderStage::Vertex, vertexShader);
        pipeline_->SetShader(EShaderStage::Pixel, pixelShader);
        // Variables are the same objects on every lookup: find them once.
        uniforms_.view.Find(vertexShader);
        SpriteUniforms &sprite = uniforms_.sprite;
        sprite.layer = Variable(vertexShader, "uSpriteLayer");
        sprite.position = Variable(vertexShader, "uSpritePosition");
        sprite.size = Variable(vertexShader, "uSpriteSize");
        sprite.scale = Variable(vertexShader, "uSpriteScale");
        sprite.numFrames = Variable(vertexShader, "uSpriteNumFrames");
        sprite.currentFrame = Variable(vertexShader, "uSpriteCurrentFrame");
        sprite.texInput = Variable(pixelShader, "uTexInput");
        sprite.alpha = Variable(pixelShader, "uSpriteAlpha");

        quad_ = std::make_unique<Quad>(*device, kQuadCorners);
    }
    blendState_ = AlphaBlend();
    particles_ = std::make_unique<ParticleSystem>();
    IShader *vertexShader = pipeline_ ? pipeline_->GetShader(EShaderStage::Vertex) : nullptr;
    spriteVertexSlots_.Find(vertexShader, kSpriteVertexFile, showUniforms_);
    spritePixelSlots_.Find(pipeline_ ? pipeline_->GetShader(EShaderStage::Pixel) : nullptr, kSpritePixelFile,
                           showUniforms_);
    if (IShaderPipeline *particles = particles_->Pipeline())
    {
        particleVertexSlots_.Find(particles->GetShader(EShaderStage::Vertex), ParticleSystem::kVertexFile,
                                  showUniforms_);
        particlePixelSlots_.Find(particles->GetShader(EShaderStage::Pixel), ParticleSystem::kPixelFile, showUniforms_);
    }
    // effects_ is declared after showUniforms_, so the effects, which keep a reference to it, are
    // destroyed first.
    effects_ = std::make_unique<EffectPipelines>(vertexShader, kSpritePixelFile, showUniforms_, &spritePixelSlots_);
}

// Members go in reverse order: the effects, the particles, the pipeline, the quad.
LayeredSpriteRenderer::~LayeredSpriteRenderer() = default;

void LayeredSpriteRenderer::AddToLayer(Entity *entity)
{
    added_.push_back(entity);
    // The layer is recorded at add time so that SortByLayer can tell whether anything moved since
    // the last frame.
    addedLayers_.push_back(entity->layer);
}

void LayeredSpriteRenderer::SortByLayer()
{
    // Float comparison makes a NaN layer unequal to itself, so a frame that has one always sorts
    // again.
    if (added_ == lastAdded_ && addedLayers_ == lastLayers_)
        return;
    sorted_ = added_;
    // A layer that is no number (NaN) is drawn last, as no number lies above it.
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Entity *a, const Entity *b) {
        // Layers 2, NaN, 1 sort to 1, 2, NaN.
        if (std::isnan(a->layer))
            return false;
        return std::isnan(b->layer) || a->layer < b->layer;
    });
    lastAdded_ = added_;
    lastLayers_ = addedLayers_;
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

void LayeredSpriteRenderer::SetShowValues()
{
    spriteVertexSlots_.Set(showUniforms_);
    spritePixelSlots_.Set(showUniforms_);
    particleVertexSlots_.Set(showUniforms_);
    particlePixelSlots_.Set(showUniforms_);
    effects_->SetShowValues(showUniforms_);
}

size_t LayeredSpriteRenderer::ShowValueCount() const
{
    return spriteVertexSlots_.Count() + spritePixelSlots_.Count() + particleVertexSlots_.Count() +
           particlePixelSlots_.Count() + effects_->SlotCount();
}

void LayeredSpriteRenderer::Render(const Camera *camera, bool draw, bool emit)
{
    // Only a drawing pass touches the device; EmitWithoutDrawing runs through with device null.
    IGraphicsDevice *device = draw ? morv::Engine::gGraphicsDevice : nullptr;
    const Camera view = camera ? *camera : Camera{};
    const glm::vec2 cameraPosition(view.x, view.y);
    const float parallaxFactor = parallax_ * kParallaxUnit;
    if (device)
    {
        device->SetBlendState(blendState_);
        device->Clear(glm::vec4(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
        device->SetShaderPipeline(pipeline_.get());
    }
    if (draw)
    {
        // The view goes to the sprite pipeline and to each effect pipeline, and the show values
        // follow, all before any entity is drawn.
        uniforms_.view.Set(screenSize_, parallaxFactor, cameraPosition, view.scale);
        effects_->SetView(screenSize_, parallaxFactor, cameraPosition, view.scale);
        SetShowValues();
    }

    SortByLayer();
    bool firstOfLayer = true;
    float layer = 0.0f;
    // What is bound now: entities with their own shader or blend mode change it.
    IShaderPipeline *bound = pipeline_.get();
    BlendMode blend = BlendMode::Alpha;
    for (Entity *entity : sorted_)
    {
        // The layer's uniform is set once per layer, as entities of one layer follow each other.
        if (draw && (firstOfLayer || !(entity->layer == layer)))
            SetIf(uniforms_.sprite.layer, entity->layer);
        // The layer uniform is set before the drawn check below, so a skipped entity still starts
        // its layer. A NaN layer never equals the previous one, so it is set again for each such
        // entity.
        firstOfLayer = false;
        layer = entity->layer;
        SpriteDef *sprite = entity->sprite;
        const EffectPipeline *effect = entity->effect;
        // A fullscreen entity needs an effect pipeline and may lack a sprite; a quad needs a
        // sprite.
        const bool drawn = !entity->shaderMissing && (entity->fullscreen ? effect != nullptr : sprite != nullptr);
        if (!drawn)
            continue;
        if (draw)
        {
            IShaderPipeline *wanted = effect ? effect->pipeline.get() : pipeline_.get();
            // The pipeline and blend state change only when they differ from what is bound, so a
            // run of entities sharing both costs no state changes.
            if (device && wanted != bound)
            {
                device->SetShaderPipeline(wanted);
                bound = wanted;
            }
            if (device && entity->blend != blend)
            {
                device->SetBlendState(BlendStateFor(entity->blend));
                blend = entity->blend;
            }
            // The sprite vertex shader places the quad; an effect's pixel shader may read it all too.
            if (sprite && !entity->fullscreen)
                uniforms_.sprite.SetPlacement(*entity, sprite);
            if (effect)
            {
                // The effect gets the placement too, even when fullscreen, plus its own layer,
                // because its variables are separate from the sprite pipeline's.
                effect->sprite.SetPlacement(*entity, sprite);
                SetIf(effect->sprite.layer, entity->layer);
            }
            (effect ? effect->sprite : uniforms_.sprite).SetLook(*entity);
        }
        if (device)
        {
            const UniformSlots &pixelSlots = effect ? effect->pixelSlots : spritePixelSlots_;
            const bool premultiplied = WantsPremultiplied(entity->blend);
            // Premultiplication is switched on just for this draw, on whichever pixel slots the
            // entity uses, and off again afterwards.
            if (premultiplied)
                pixelSlots.SetPremultiplied(true);
            device->SetTexture(sprite ? sprite->texture : nullptr, 0);
            device->DrawIndexed(quad_->Input(), -1);
            if (premultiplied)
                pixelSlots.SetPremultiplied(false);
        }
        // Particles are emitted only for entities that pass the drawn check, particleRate of them
        // at each one's position, in drawing order.
        if (emit)
        {
            for (uint32_t i = 0; i < entity->particleRate; ++i)
                particles_->Emit(entity->x, entity->y);
        }
    }
    // The lists are emptied after every pass, while lastAdded_ and lastLayers_ keep the previous
    // frame for SortByLayer's check.
    added_.clear();
    addedLayers_.clear();

    // Alpha blending is restored only if an entity changed it, so every pass leaves it set.
    if (device && blend != BlendMode::Alpha)
        device->SetBlendState(blendState_);
    if (device)
        device->SetShaderPipeline(nullptr);
    // Particles are drawn last, over every entity, with the same camera and parallax.
    if (draw)
        particles_->Draw(view.scale, parallaxFactor, cameraPosition, screenSize_);
}
