#include "glfw/StartGlfw.h"

#include <GLFW/glfw3.h>

#include <cstdlib>

namespace morv
{
namespace gl44
{

// On X11, glfwInit opens the input method, and Xlib's own input method reads
// the locale's whole table of compose sequences (thousands of lines: 10 to
// 25 ms of a start-up here). Compose sequences only make text, and the
// player reads keys, never text; so unless the user names a table of their
// own, GLFW starts with an empty one. The variable is gone again afterwards,
// so programs the player starts see the environment as it was.
bool StartGlfw()
{
    const bool own = std::getenv("XCOMPOSEFILE") != nullptr;
    if (!own)
        setenv("XCOMPOSEFILE", "/dev/null", 1);
    const bool started = glfwInit() == GLFW_TRUE;
    if (!own)
        unsetenv("XCOMPOSEFILE");
    return started;
}

} // namespace gl44
} // namespace morv
