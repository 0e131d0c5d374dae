#version 440 core
#pragma stage vertex

// One particle per instance: a round dot of radius 2 * uSpriteScale sprite
// units on layer uSpriteLayer, placed like the sprites (see
// layered_sprite_vs.glsl). Dead particles and those past their lifetime
// collapse outside the screen; the others fade out linearly with age.

layout(location = 0) in vec2 attrCorner;
layout(location = 1) in vec2 attrPosition;
layout(location = 2) in vec4 attrColour;
layout(location = 3) in float attrAge;
layout(location = 4) in float attrLifetime;
layout(location = 5) in uint attrAlive;

uniform vec2 uScreenSize;
uniform float uParallaxScale;
uniform vec2 uCameraPosition;
uniform float uCameraScale;
uniform float uSpriteLayer;
uniform float uSpriteScale;

out gl_PerVertex { vec4 gl_Position; };
out vec4 vColour;
out vec2 vCorner;

const float kRadius = 2.0;

float LayerFollow(float layer)
{
    return max(0.0, 1.0 + (layer - 1.0) * uParallaxScale);
}

void main()
{
    vCorner = attrCorner;
    if (attrAlive == 0u || !(attrAge <= attrLifetime) || !(attrLifetime > 0.0))
    {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
        vColour = vec4(0.0);
        return;
    }
    vec2 world = attrPosition + attrCorner * kRadius * uSpriteScale;
    vec2 view = (world - uCameraPosition * LayerFollow(uSpriteLayer)) * uCameraScale;
    gl_Position = vec4(view / (0.5 * uScreenSize), 0.0, 1.0);
    float life = clamp(1.0 - attrAge / attrLifetime, 0.0, 1.0);
    vColour = vec4(attrColour.rgb, attrColour.a * life);
}
