#pragma once

#include <string>

#include <morv/Gpu.h>

// How an entity's colour meets what is drawn below it.
enum class BlendMode
{
    // Over what is below, by the entity's alpha: the sprites' default.
    Alpha,
    // Added to what is below, scaled by its alpha: glows and light.
    Add,
    // What is below times the colour: darkens, white changes nothing.
    Multiply,
    // One minus the product of the inverses: lightens, black changes nothing.
    Screen,
};

// The mode a scenes file names ("alpha", "add", "multiply", "screen"); false
// for any other text.
bool ParseBlendMode(const std::string &text, BlendMode &mode);
const char *BlendModeName(BlendMode mode);

// The device's blend factors for the mode. Multiply and screen take the
// shader's colour premultiplied by its alpha (the built-in "uPremultiplied"
// is 1 for them), as the fixed factors cannot weigh both colours by alpha.
morv::gpu::BlendState BlendStateFor(BlendMode mode);

// Whether the mode wants the shader's colour premultiplied by its alpha.
inline bool WantsPremultiplied(BlendMode mode)
{
    return mode == BlendMode::Multiply || mode == BlendMode::Screen;
}
