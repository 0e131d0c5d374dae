#version 440 core
#pragma stage pixel

// A round dot in the particle's colour and fading alpha.

in vec4 vColour;
in vec2 vCorner;
layout(location = 0) out vec4 fragColor;

void main()
{
    if (dot(vCorner, vCorner) > 1.0)
        discard;
    fragColor = vColour;
}
