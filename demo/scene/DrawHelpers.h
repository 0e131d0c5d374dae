#pragma once

#include <glm/vec2.hpp>
#include <morv/Gpu.h>

#include "PluginPtr.h"

// GPU objects are plug-in objects, held as such. Members holding them are
// declared so that what refers to another object goes first (a vertex input
// before its buffers, a pipeline before its shaders).
template <typename T>
using GpuPtr = PluginPtr<T>;

// A square as two indexed triangles (corners 0, 1, 2 and 0, 2, 3), its
// corners attribute 0 (two floats). (-1, 1) covers the frame in clip space;
// (0, 1) is a unit cell for instanced quads, which add their own attributes
// to Input().
class Quad
{
public:
    // Corners (low, low), (high, low), (high, high), (low, high).
    Quad(morv::gpu::IGraphicsDevice &device, float low, float high);
    // The corners given as x, y pairs, in that order.
    Quad(morv::gpu::IGraphicsDevice &device, const float (&corners)[8]);
    Quad(const Quad &) = delete;
    Quad &operator=(const Quad &) = delete;

    morv::gpu::IVertexInput *Input() const { return input_.get(); }

private:
    GpuPtr<morv::gpu::IBuffer> corners_;
    GpuPtr<morv::gpu::IBuffer> indices_;
    GpuPtr<morv::gpu::IVertexInput> input_;
};

// A new buffer of the device holding size bytes copied from data; Upload may
// change them later. The caller owns the buffer.
morv::gpu::IBuffer *CreateFilledBuffer(morv::gpu::IGraphicsDevice &device, const void *data, int size);

struct Entity;
struct SpriteDef;

// The variables a shader may have for each sprite drawn; null where it has
// none. The sprite pipeline finds the placement in its vertex shader and the
// look in its pixel shader; an effect's pixel shader may have all of them.
struct SpriteUniforms
{
    morv::gpu::IShaderVariable *layer = nullptr;
    morv::gpu::IShaderVariable *position = nullptr;
    morv::gpu::IShaderVariable *size = nullptr;
    morv::gpu::IShaderVariable *scale = nullptr;
    morv::gpu::IShaderVariable *numFrames = nullptr;
    morv::gpu::IShaderVariable *currentFrame = nullptr;
    morv::gpu::IShaderVariable *texInput = nullptr;
    morv::gpu::IShaderVariable *alpha = nullptr;

    // Sets the entity's position, its sprite's frame size, its scale, the
    // sprite's frame count and current frame, in that order; without a
    // sprite, the position and the scale only.
    void SetPlacement(const Entity &entity, const SpriteDef *sprite) const;
    // Sets the texture unit (0) and the entity's opacity.
    void SetLook(const Entity &entity) const;
};

// The view variables that the sprite and the particle vertex shaders share;
// null where the shader has none.
struct ViewUniforms
{
    morv::gpu::IShaderVariable *screenSize = nullptr;
    morv::gpu::IShaderVariable *parallaxScale = nullptr;
    morv::gpu::IShaderVariable *cameraPosition = nullptr;
    morv::gpu::IShaderVariable *cameraScale = nullptr;

    // Looks them up in the vertex shader, which may be null.
    void Find(morv::gpu::IShader *vertexShader);
    // Sets those the shader has.
    void Set(const glm::vec2 &screen, float parallax, const glm::vec2 &camera, float scale) const;
};

// Blending of straight alpha: the incoming colour by its alpha over what is
// already there. Sprites and particles are drawn with it.
morv::gpu::BlendState AlphaBlend();
