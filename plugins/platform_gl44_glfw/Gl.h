#pragma once

// The generated OpenGL loader first, then GLFW without any GL header of its own.
#include <glad/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
