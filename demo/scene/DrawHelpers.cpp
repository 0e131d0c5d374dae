/*
 * Builds the quad whose buffers and vertex input the sprite and effect draws share, and sets
 * per-sprite and view shader variables. Each variable goes through shader_access::SetIf, so a null
 * variable, one the shader lacks, is skipped.
 */
#include "scene/DrawHelpers.h"
#include "scene/Entity.h"
#include "scene/ShaderAccess.h"
#include "scene/SpriteDef.h"

#include <cstdint>

Quad::Quad(morv::gpu::IGraphicsDevice &device, float low, float high)
    : Quad(device, {low, low, high, low, high, high, low, high})
{}

Quad::Quad(morv::gpu::IGraphicsDevice &device, const float (&corners)[8])
{
    using namespace morv::gpu;
    // Both triangles share the diagonal from corner 0 to corner 2.
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    // sizeof on the array reference is the whole 32 bytes of corners; the indices take 24.
    corners_.reset(CreateFilledBuffer(device, corners, sizeof(corners)));
    indices_.reset(CreateFilledBuffer(device, indices, sizeof(indices)));
    input_.reset(device.CreateVertexInput());
    // Attribute 0 reads two 32-bit floats per corner from the corner buffer.
    input_->AddAttribute({corners_.get(), 2, EVertexType::Float32, false, 0, 8}, 0);
    input_->SetIndexBuffer(indices_.get(), 6);
    input_->SetPrimitiveType(EPrimitiveType::Triangles);
}

morv::gpu::IBuffer *CreateFilledBuffer(morv::gpu::IGraphicsDevice &device, const void *data, int size)
{
    morv::gpu::IBuffer *buffer = device.CreateBuffer();
    // The storage is sized once here; DynamicStorage lets later Upload calls replace its contents.
    buffer->Allocate(size, morv::gpu::EBufferFlags::DynamicStorage);
    buffer->Upload(0, size, data);
    return buffer;
}

void SpriteUniforms::SetPlacement(const Entity &entity, const SpriteDef *sprite) const
{
    using shader_access::SetIf;
    SetIf(position, glm::vec2(entity.x, entity.y));
    if (sprite)
        SetIf(size, glm::vec2(sprite->width / static_cast<float>(sprite->frameCount), sprite->height));
    SetIf(scale, entity.scale);
    if (sprite)
    {
        SetIf(numFrames, static_cast<float>(sprite->frameCount));
        SetIf(currentFrame, static_cast<float>(sprite->currentFrame));
    }
}

void SpriteUniforms::SetLook(const Entity &entity) const
{
    // The sprite texture is read from unit 0.
    shader_access::SetIf(texInput, 0);
    shader_access::SetIf(alpha, entity.alpha);
}

void ViewUniforms::Find(morv::gpu::IShader *vertexShader)
{
    // Each lookup may return null, which Set then skips.
    screenSize = shader_access::Variable(vertexShader, "uScreenSize");
    parallaxScale = shader_access::Variable(vertexShader, "uParallaxScale");
    cameraPosition = shader_access::Variable(vertexShader, "uCameraPosition");
    cameraScale = shader_access::Variable(vertexShader, "uCameraScale");
}

void ViewUniforms::Set(const glm::vec2 &screen, float parallax, const glm::vec2 &camera, float scale) const
{
    shader_access::SetIf(screenSize, screen);
    shader_access::SetIf(parallaxScale, parallax);
    shader_access::SetIf(cameraPosition, camera);
    shader_access::SetIf(cameraScale, scale);
}

morv::gpu::BlendState AlphaBlend()
{
    morv::gpu::BlendState state;
    // The result is colour times alpha plus what is below times one minus alpha; BlendStateFor
    // changes only the two factors.
    state.enabled = true;
    state.source = morv::gpu::EBlendFactor::SrcAlpha;
    state.destination = morv::gpu::EBlendFactor::OneMinusSrcAlpha;
    return state;
}
