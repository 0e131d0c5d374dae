#version 440 core
#pragma stage pixel

// The frame's texel with the entity's opacity applied to its alpha. The
// blend modes multiply and screen take the colour premultiplied by that
// alpha: the player sets uPremultiplied to 1 for them, 0 otherwise.

uniform sampler2D uTexInput;
uniform float uSpriteAlpha;
uniform float uPremultiplied;

in vec2 vUv;
layout(location = 0) out vec4 fragColor;

void main()
{
    vec4 texel = texture(uTexInput, vUv);
    float alpha = texel.a * clamp(uSpriteAlpha, 0.0, 1.0);
    fragColor = vec4(texel.rgb * mix(1.0, alpha, uPremultiplied), alpha);
}
