#version 440 core
#pragma stage vertex

// Places one frame of a sprite strip. Sprite units: uScreenSize units across
// the screen (1920 x 1080), (0, 0) at its centre, x to the right, y up. A
// layer follows the camera by 1 + (layer - 1) * uParallaxScale (never below 0),
// so layers further back move less; the camera's scale zooms about the centre.

layout(location = 0) in vec2 attrCorner;

uniform vec2 uScreenSize;
uniform float uParallaxScale;
uniform vec2 uCameraPosition;
uniform float uCameraScale;
uniform float uSpriteLayer;
uniform vec2 uSpritePosition;
uniform vec2 uSpriteSize;
uniform float uSpriteScale;
uniform float uSpriteNumFrames;
uniform float uSpriteCurrentFrame;

out gl_PerVertex { vec4 gl_Position; };
out vec2 vUv;

float LayerFollow(float layer)
{
    return max(0.0, 1.0 + (layer - 1.0) * uParallaxScale);
}

void main()
{
    vec2 world = uSpritePosition + attrCorner * 0.5 * uSpriteSize * uSpriteScale;
    vec2 view = (world - uCameraPosition * LayerFollow(uSpriteLayer)) * uCameraScale;
    gl_Position = vec4(view / (0.5 * uScreenSize), 0.0, 1.0);

    // Frames beyond the strip show its last frame.
    float frames = max(uSpriteNumFrames, 1.0);
    float frame = clamp(floor(uSpriteCurrentFrame + 0.5), 0.0, frames - 1.0);
    // The image's first row is the sprite's top.
    vUv = vec2((frame + attrCorner.x * 0.5 + 0.5) / frames, 0.5 - attrCorner.y * 0.5);
}
