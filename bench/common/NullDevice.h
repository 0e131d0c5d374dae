#pragma once

#include <morv/Gpu.h>

// A graphics device whose objects accept every call and do nothing, so that
// a measurement sees only the caller's own work (virtual calls included).
morv::gpu::IGraphicsDevice *CreateNullDevice();
