#pragma once

#include <morv/Platform.h>

struct GLFWwindow;

namespace morv
{
namespace gl44
{

// The window on GLFW, titled "Morv Engine", with an OpenGL 4.4 core context.
class Window : public IWindow
{
public:
    ~Window() override;

    // Opens the window with its context current on this thread and the cursor
    // hidden; never shown while the environment variable MORV_HIDDEN_WINDOW
    // is set to anything but "" or "0". When GLFW is not running, the window
    // cannot be created or the context lacks OpenGL 4.4 or
    // GL_ARB_direct_state_access, says which in problem and returns false
    // with no window open.
    bool Create(unsigned width, unsigned height, bool fullscreen, std::string &problem) override;
    void RequestClose() override;
    bool ShouldClose() override;
    // Swaps the buffers, then processes pending events.
    void Present() override;
    bool WaitForEvents(double seconds) override;
    void Wake() override;

    // The GLFW window; null before Create.
    GLFWwindow *GetHandle() const;

private:
    GLFWwindow *handle_ = nullptr;
};

} // namespace gl44
} // namespace morv
