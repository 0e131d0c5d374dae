/*
 * Builds one shader pipeline per pixel shader file and placement, and caches it. The show's pixel
 * shader is paired with the sprite vertex shader on a quad, or with a built-in vertex shader over
 * the whole frame. Get builds each pipeline on its first request, finds the sprite, view and
 * show-value variables its pixel shader reads, and stores it keyed by file and placement; later
 * requests return the stored one. SetShowValues and SetView then push each frame's values into
 * every stored pipeline. The ShowUniforms passed in is held by reference, so it must outlive this
 * object.
 */
#include "scene/EffectPipelines.h"

#include "scene/ShaderAccess.h"

#include <morv/Engine.h>

using namespace morv::gpu;

namespace
{

// vUv runs from (0, 0) at the frame's top left to (1, 1) at its bottom
// right, as a sprite's does over its image; gl_FragCoord / uResolution
// gives the usual (0, 0) at the bottom left.
const char kFullscreenVertex[] = R"(#version 440 core
layout(location = 0) in vec2 attrCorner;
out gl_PerVertex { vec4 gl_Position; };
out vec2 vUv;
void main()
{
    gl_Position = vec4(attrCorner, 0.0, 1.0);
    vUv = vec2(attrCorner.x * 0.5 + 0.5, 0.5 - attrCorner.y * 0.5);
}
)";

} // namespace

// Only stores its arguments: the vertex shader and sprite slots are borrowed raw pointers, and no
// shader is loaded until Get asks.
EffectPipelines::EffectPipelines(IShader *spriteVertex, const std::string &spritePixelFile, ShowUniforms &uniforms,
                                 const UniformSlots *spritePixelSlots)
    : spriteVertex_(spriteVertex), spritePixelFile_(spritePixelFile), uniforms_(uniforms),
      spritePixelSlots_(spritePixelSlots)
{}

bool EffectPipelines::ReadsPremultiplied(const EffectPipeline *effect) const
{
    // A non-null effect answers from its own pixel slots. Null means the sprite pixel shader,
    // which answers false when no sprite slots were given.
    if (effect != nullptr)
        return effect->pixelSlots.ReadsPremultiplied();
    return spritePixelSlots_ != nullptr && spritePixelSlots_->ReadsPremultiplied();
}

// Members go in reverse order, so the pipelines are released before fullscreenVertex_, which the
// fullscreen ones were set to use.
EffectPipelines::~EffectPipelines() = default;

const EffectPipeline *EffectPipelines::Get(const std::string &pixelFile, bool fullscreen)
{
    const std::string file = pixelFile.empty() ? spritePixelFile_ : pixelFile;
    IGraphicsDevice *device = morv::Engine::gGraphicsDevice;
    // Get("", false) returns null because the sprite pixel shader on a quad is the renderer's own
    // pipeline. Get("", true) builds a fullscreen pipeline from that same shader.
    if (device == nullptr || (!fullscreen && file == spritePixelFile_))
        return nullptr;
    auto found = pipelines_.find({file, fullscreen});
    if (found != pipelines_.end())
        return found->second.get();
    // The entry is inserted before loading, so a shader that fails stays as a null entry. Later
    // requests find it and return null without loading again or marking the uniforms incomplete a
    // second time, and the per-frame loops skip it.
    std::unique_ptr<EffectPipeline> &made = pipelines_[{file, fullscreen}];

    IShader *pixel = shader_access::LoadShader(file.c_str(), EShaderStage::Pixel);
    if (pixel == nullptr || !pixel->IsCompiled())
    {
        UniformSlots::MarkIncomplete(uniforms_);
        return nullptr;
    }
    IShader *vertex = spriteVertex_;
    if (fullscreen)
    {
        // The fullscreen vertex shader is compiled once, on the first fullscreen request, and
        // shared by every fullscreen pipeline.
        if (!fullscreenVertex_)
        {
            fullscreenVertex_.reset(device->CreateShader());
            fullscreenVertex_->Compile(EShaderType::Vertex, kFullscreenVertex);
        }
        vertex = fullscreenVertex_.get();
    }
    made = std::make_unique<EffectPipeline>();
    made->pixelFile = file;
    made->fullscreen = fullscreen;
    made->pixel = pixel;
    made->pipeline.reset(device->CreateShaderPipeline());
    made->pipeline->SetShader(EShaderStage::Vertex, vertex);
    made->pipeline->SetShader(EShaderStage::Pixel, pixel);

    // Only what the shader reads is set for each entity; a shader that
    // cannot list its uniforms gets them all.
    std::set<std::string> reads;
    for (const ShaderUniformInfo &uniform : pixel->GetUniforms())
        reads.insert(uniform.name);
    // For example, a shader that lists only uSpriteAlpha and uTexInput gets those two variables
    // and null for the other ten; a shader with an empty list gets all twelve looked up.
    auto variable = [&](const char *name) {
        return reads.empty() || reads.count(name) ? pixel->GetVariable(name) : nullptr;
    };
    SpriteUniforms &sprite = made->sprite;
    sprite.layer = variable("uSpriteLayer");
    sprite.position = variable("uSpritePosition");
    sprite.size = variable("uSpriteSize");
    sprite.scale = variable("uSpriteScale");
    sprite.numFrames = variable("uSpriteNumFrames");
    sprite.currentFrame = variable("uSpriteCurrentFrame");
    sprite.texInput = variable("uTexInput");
    sprite.alpha = variable("uSpriteAlpha");
    made->view.screenSize = variable("uScreenSize");
    made->view.parallaxScale = variable("uParallaxScale");
    made->view.cameraPosition = variable("uCameraPosition");
    made->view.cameraScale = variable("uCameraScale");
    made->pixelSlots.Find(pixel, file, uniforms_);
    return made.get();
}

void EffectPipelines::SetShowValues(const ShowUniforms &uniforms) const
{
    for (const auto &entry : pipelines_)
    {
        // Null entries are shaders that failed to load in Get.
        if (entry.second)
            entry.second->pixelSlots.Set(uniforms);
    }
}

void EffectPipelines::SetView(const glm::vec2 &screen, float parallax, const glm::vec2 &camera, float scale) const
{
    for (const auto &entry : pipelines_)
    {
        if (entry.second)
            entry.second->view.Set(screen, parallax, camera, scale);
    }
}

size_t EffectPipelines::SlotCount() const
{
    size_t count = 0;
    for (const auto &entry : pipelines_)
    {
        if (entry.second)
            count += entry.second->pixelSlots.Count();
    }
    return count;
}
