#include "scene/DrawHelpers.h"

morv::gpu::IBuffer *CreateFilledBuffer(morv::gpu::IGraphicsDevice &device, const void *data, int size)
{
    morv::gpu::IBuffer *buffer = device.CreateBuffer();
    buffer->Allocate(size, morv::gpu::EBufferFlags::DynamicStorage);
    buffer->Upload(0, size, data);
    return buffer;
}

morv::gpu::BlendState AlphaBlend()
{
    morv::gpu::BlendState state;
    state.enabled = true;
    state.source = morv::gpu::EBlendFactor::SrcAlpha;
    state.destination = morv::gpu::EBlendFactor::OneMinusSrcAlpha;
    return state;
}
