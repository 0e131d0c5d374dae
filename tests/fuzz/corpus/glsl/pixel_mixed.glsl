#version 450
#pragma stage pixel
layout(location = 0) out vec4 color;
void main() { color = vec4(1.0); }
#pragma stage fragment
 #pragma stage hull
#pragma stage compute // no