#pragma once

#include "scene/DrawHelpers.h"
#include "scene/EffectPipelines.h"
#include "scene/ParticleSystem.h"
#include "scene/ShowUniforms.h"

#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>

#include <morv/Gpu.h>

struct Camera;
struct Entity;

// Draws a frame's entities as textured quads, layer by layer from the lowest
// layer value up, then the particles they emit. Positions, sizes and the
// camera are in sprite units of a fixed 1920 x 1080 screen.
class LayeredSpriteRenderer
{
public:
    // The sprite pipeline ("shaders/layered_sprite_vs.glsl" and
    // "shaders/layered_sprite_ps.glsl" through Engine::gCache), the quad and the
    // particle system, through Engine::gGraphicsDevice.
    LayeredSpriteRenderer();
    // Releases the effects, the particle system, the pipeline and the quad.
    ~LayeredSpriteRenderer();
    LayeredSpriteRenderer(const LayeredSpriteRenderer &) = delete;
    LayeredSpriteRenderer &operator=(const LayeredSpriteRenderer &) = delete;

    // Appends the entity to this frame's list of its layer.
    void AddToLayer(Entity *entity);
    // Clears the screen, draws every entity that has a sprite (one draw each)
    // and emits its particle rate of particles at its position, draws the
    // particles and empties the lists. Leaves alpha blending set. A null
    // camera draws as one at (0, 0) with scale 1.
    void Draw(const Camera *camera);
    // Emits the particles that Draw would, in the same order, without drawing
    // anything, and empties the lists.
    void EmitWithoutDrawing();
    // Draws as Draw does but emits no particles: the same frame again.
    void DrawWithoutEmitting(const Camera *camera);

    // The parallax value that the "[PARALLAX] scale" track drives; the shaders
    // receive it times 0.001.
    float &Parallax() { return parallax_; }
    ParticleSystem &Particles() { return *particles_; }
    const glm::vec2 &ScreenSize() const { return screenSize_; }
    // The values every shader may read (time, beat, the frame's size, the
    // "[UNIFORM]" tracks' floats), set on every pipeline before each drawn frame.
    ShowUniforms &Uniforms() { return showUniforms_; }
    // The pipelines of entities that draw with their own pixel shader.
    EffectPipelines &Effects() { return *effects_; }
    // Sets the show's values on every pipeline, as each drawn frame does.
    void SetShowValues();
    // How many variables SetShowValues sets, for measuring.
    size_t ShowValueCount() const;

private:
    // Walks the layers in drawing order, drawing and emitting as asked.
    void Render(const Camera *camera, bool draw, bool emit);

    // Puts this frame's entities in drawing order: by layer, in the order
    // they were added within one.
    void SortByLayer();

    // This frame's entities in the order they were added, and in drawing
    // order. A scene adds the same entities on the same layers frame after
    // frame: the last frame's order is then kept, so that the work per
    // frame stays linear in the entities however many layers they are on.
    std::vector<Entity *> added_;
    std::vector<float> addedLayers_;
    std::vector<Entity *> sorted_;
    std::vector<Entity *> lastAdded_;
    std::vector<float> lastLayers_;

    GpuPtr<morv::gpu::IShaderPipeline> pipeline_;
    std::unique_ptr<Quad> quad_;
    glm::vec2 screenSize_{1920.0f, 1080.0f};
    float parallax_ = 0.001f;
    morv::gpu::BlendState blendState_;
    std::unique_ptr<ParticleSystem> particles_;
    ShowUniforms showUniforms_;
    std::unique_ptr<EffectPipelines> effects_;
    // The show's values in the sprite and particle shaders.
    UniformSlots spriteVertexSlots_;
    UniformSlots spritePixelSlots_;
    UniformSlots particleVertexSlots_;
    UniformSlots particlePixelSlots_;

    struct Uniforms
    {
        ViewUniforms view;
        SpriteUniforms sprite;
    } uniforms_;
};
