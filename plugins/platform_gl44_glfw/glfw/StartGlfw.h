#pragma once

namespace morv
{
namespace gl44
{

// glfwInit, without what the player never uses that costs the most time at
// start-up; true when GLFW runs.
bool StartGlfw();

} // namespace gl44
} // namespace morv
