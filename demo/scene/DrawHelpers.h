#pragma once

#include <morv/Gpu.h>

// A new buffer of the device holding size bytes copied from data; Upload may
// change them later. The caller owns the buffer.
morv::gpu::IBuffer *CreateFilledBuffer(morv::gpu::IGraphicsDevice &device, const void *data, int size);

// Blending of straight alpha: the incoming colour by its alpha over what is
// already there. Sprites and particles are drawn with it.
morv::gpu::BlendState AlphaBlend();
