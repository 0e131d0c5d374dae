#pragma once

// The generated OpenGL loader first, then GLFW without any GL header of its own.
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace morv
{
namespace gl44
{

// Objects deleted after the window's context is gone have nothing left to
// release, and OpenGL calls without a current context are not allowed.
inline bool ContextIsCurrent()
{
    return glfwGetCurrentContext() != nullptr;
}

} // namespace gl44
} // namespace morv
