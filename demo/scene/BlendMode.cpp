/*
 * Maps the names a scenes file uses to blend modes and back through one shared table, and turns a
 * mode into the device's blend factors by starting from straight alpha blending and replacing its
 * two factors.
 */
#include "scene/BlendMode.h"

#include "scene/DrawHelpers.h"

namespace
{

struct NamedMode
{
    const char *name;
    BlendMode mode;
};

const NamedMode kModes[] = {
    {"alpha", BlendMode::Alpha},
    {"add", BlendMode::Add},
    {"multiply", BlendMode::Multiply},
    {"screen", BlendMode::Screen},
};

} // namespace

// Exact, case-sensitive match against the table ("Add" is refused); mode is left untouched when
// false is returned.
bool ParseBlendMode(const std::string &text, BlendMode &mode)
{
    for (const NamedMode &named : kModes)
    {
        if (text == named.name)
        {
            mode = named.mode;
            return true;
        }
    }
    return false;
}

const char *BlendModeName(BlendMode mode)
{
    for (const NamedMode &named : kModes)
    {
        if (named.mode == mode)
            return named.name;
    }
    // Reached only for a value not in the table.
    return "alpha";
}

morv::gpu::BlendState BlendStateFor(BlendMode mode)
{
    using morv::gpu::EBlendFactor;
    // Starting from AlphaBlend keeps blending enabled and leaves Alpha unchanged.
    morv::gpu::BlendState state = AlphaBlend();
    switch (mode)
    {
    case BlendMode::Alpha:
        break;
    case BlendMode::Add:
        // below + colour x alpha
        state.source = EBlendFactor::SrcAlpha;
        state.destination = EBlendFactor::One;
        break;
    // With colour 0.5, alpha 1 and 0.8 below, the premultiplied colour 0.5 times 0.8 plus 0.8
    // times 0 gives 0.4.
    case BlendMode::Multiply:
        // colour x alpha x below + below x (1 - alpha): below x mix(1, colour, alpha)
        state.source = EBlendFactor::DstColor;
        state.destination = EBlendFactor::OneMinusSrcAlpha;
        break;
    case BlendMode::Screen:
        // colour x alpha x (1 - below) + below: mix(below, screen, alpha)
        state.source = EBlendFactor::OneMinusDstColor;
        state.destination = EBlendFactor::One;
        break;
    }
    return state;
}
