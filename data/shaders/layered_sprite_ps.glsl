#version 440 core
#pragma stage pixel

// The frame's texel with the entity's opacity applied to its alpha.

uniform sampler2D uTexInput;
uniform float uSpriteAlpha;

in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 texel = texture(uTexInput, vUv);
    fragColor = vec4(texel.rgb, texel.a * clamp(uSpriteAlpha, 0.0, 1.0));
}
