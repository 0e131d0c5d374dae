#version 440 core
#pragma stage pixel

// A flat colour over the finished picture; with alpha blending, uOpacity 0
// leaves the picture as it is and 1 covers it.
uniform vec3 uColor;
uniform float uOpacity;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(uColor, clamp(uOpacity, 0.0, 1.0));
}
