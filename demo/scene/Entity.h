#pragma once

#include "scene/BlendMode.h"

#include <cstdint>

struct EffectPipeline;
struct SpriteDef;

// One placed sprite of a scene. The scene owns it; sync tracks may drive x, y,
// scale and alpha.
struct Entity
{
    // Sprite shown now; null when the scene's group has none of the configured name.
    SpriteDef *sprite = nullptr;
    // Sprite to switch to when the current one passes its end frame.
    SpriteDef *pendingSprite = nullptr;
    // Position of the sprite's centre, in sprite units.
    float x = 0.0f;
    float y = 0.0f;
    // Depth layer; lower layers are drawn first.
    float layer = 0.0f;
    float scale = 1.0f;
    float alpha = 1.0f;
    // Alpha at the previous update, to catch fade-ins.
    float previousAlpha = 1.0f;
    // Particles emitted at the position in every frame the entity is drawn.
    uint32_t particleRate = 0;
    // Sprite it was created with, shown again when the show is rewound.
    SpriteDef *initialSprite = nullptr;
    // Drawn with the show's own pixel shader through this pipeline instead
    // of the sprite pipeline; null: the sprite pipeline.
    const EffectPipeline *effect = nullptr;
    // Covers the whole frame at its layer instead of a sprite's quad.
    bool fullscreen = false;
    // Its own shader was asked for and cannot be used: it is not drawn.
    bool shaderMissing = false;
    BlendMode blend = BlendMode::Alpha;
};
