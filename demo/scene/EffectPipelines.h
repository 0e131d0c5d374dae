#pragma once

#include "scene/DrawHelpers.h"
#include "scene/ShowUniforms.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <morv/Gpu.h>

// A pipeline that draws with one of the show's own pixel shaders: on a
// sprite's quad, placed by the sprite vertex shader as every sprite is, or
// over the whole frame.
struct EffectPipeline
{
    // The pixel shader's file below data/.
    std::string pixelFile;
    bool fullscreen = false;
    GpuPtr<morv::gpu::IShaderPipeline> pipeline;
    morv::gpu::IShader *pixel = nullptr;
    // What the renderer sets for each entity drawn; null where the shader
    // does not read it.
    SpriteUniforms sprite;
    // The camera and screen, as the sprite vertex shader gets them.
    ViewUniforms view;
    UniformSlots pixelSlots;
};

// The effect pipelines of a show, made when its scenes are read and kept
// for the renderer's life.
class EffectPipelines
{
public:
    // The sprite vertex and pixel shaders (either may be null) and the
    // show's values, which the pipelines' shaders add their uniforms to.
    EffectPipelines(morv::gpu::IShader *spriteVertex, const std::string &spritePixelFile, ShowUniforms &uniforms,
                    const UniformSlots *spritePixelSlots = nullptr);
    ~EffectPipelines();
    EffectPipelines(const EffectPipelines &) = delete;
    EffectPipelines &operator=(const EffectPipelines &) = delete;

    // The pipeline for the pixel shader file (below data/; empty: the
    // sprite pixel shader), on a sprite's quad or over the frame; made on
    // the first ask. Null for a shader that cannot be loaded (the loader
    // has said why), for no device, and for the sprite pixel shader on a
    // quad, which is the renderer's own pipeline.
    const EffectPipeline *Get(const std::string &pixelFile, bool fullscreen);

    // Whether the pixel shader an entity draws with (its effect's, or the
    // sprite pixel shader for null) reads "uPremultiplied".
    bool ReadsPremultiplied(const EffectPipeline *effect) const;

    // Sets the show's values on every pipeline's pixel shader.
    void SetShowValues(const ShowUniforms &uniforms) const;
    // Sets the camera and screen values on every pipeline's pixel shader.
    void SetView(const glm::vec2 &screen, float parallax, const glm::vec2 &camera, float scale) const;
    // Variables SetShowValues sets, for measuring.
    size_t SlotCount() const;

private:
    morv::gpu::IShader *spriteVertex_;
    std::string spritePixelFile_;
    ShowUniforms &uniforms_;
    const UniformSlots *spritePixelSlots_;
    // Covers the frame with the quad's corners as they are.
    GpuPtr<morv::gpu::IShader> fullscreenVertex_;
    std::map<std::pair<std::string, bool>, std::unique_ptr<EffectPipeline>> pipelines_;
};
