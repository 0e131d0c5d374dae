#version 440 core
#pragma stage vertex

// A quad that covers the whole window: the corners arrive in clip space.
layout(location = 0) in vec2 attrPosition;

out gl_PerVertex { vec4 gl_Position; };

void main()
{
    gl_Position = vec4(attrPosition, 0.0, 1.0);
}
