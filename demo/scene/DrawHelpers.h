#pragma once

#include <glm/vec2.hpp>
#include <morv/Gpu.h>

// A new buffer of the device holding size bytes copied from data; Upload may
// change them later. The caller owns the buffer.
morv::gpu::IBuffer *CreateFilledBuffer(morv::gpu::IGraphicsDevice &device, const void *data, int size);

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
