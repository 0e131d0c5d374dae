// Apart from the tests: Xlib's macros (None, Always, ...) clash with the engine's enumerators.
#include "WindowTitle.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

std::string WindowTitle(GLFWwindow *window)
{
    char *name = nullptr;
    XFetchName(glfwGetX11Display(), glfwGetX11Window(window), &name);
    std::string title = name ? name : "";
    if (name)
        XFree(name);
    return title;
}
