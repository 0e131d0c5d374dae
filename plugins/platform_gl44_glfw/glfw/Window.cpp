#include "Window.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "Platform.h"
#include "gl/Gl.h"

namespace morv
{
namespace gl44
{

namespace
{

// Set by GLFW when the window's contents must be drawn again; one window a process.
std::atomic<bool> gExposed{false};

void OnRefresh(GLFWwindow *)
{
    gExposed = true;
}

const char *const kTitle = "Morv Engine";
const char *const kRequirement = "OpenGL 4.4 with GL_ARB_direct_state_access required";

std::string GlString(GLenum name)
{
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(glfwGetProcAddress("glGetString"));
    const GLubyte *text = getString ? getString(name) : nullptr;
    return text ? reinterpret_cast<const char *>(text) : "unknown";
}

// Names the version and renderer of the current context.
std::string DescribeContext()
{
    return "context is " + GlString(GL_VERSION) + " (" + GlString(GL_RENDERER) + ")";
}

// The driver refused a 4.4 core context: opens a hidden window with GLFW's
// default context to tell the user what the driver offers instead.
std::string DescribeDefaultContext()
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow *probe = glfwCreateWindow(16, 16, kTitle, nullptr, nullptr);
    if (!probe)
        return "no OpenGL context could be created";
    glfwMakeContextCurrent(probe);
    std::string description = DescribeContext();
    glfwMakeContextCurrent(nullptr);
    glfwDestroyWindow(probe);
    return description;
}

} // namespace

Window::~Window()
{
    Platform::ForgetWindow(this);
}

bool Window::Create(unsigned width, unsigned height, bool fullscreen, std::string &problem)
{
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 4);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    // A program that only needs the context (compiling shaders in a check) asks for no window on screen.
    const char *hidden = std::getenv("MORV_HIDDEN_WINDOW");
    glfwWindowHint(GLFW_VISIBLE, hidden != nullptr && std::string(hidden) != "" && std::string(hidden) != "0"
                                     ? GLFW_FALSE
                                     : GLFW_TRUE);
    GLFWmonitor *monitor = fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    handle_ = glfwCreateWindow(int(width), int(height), kTitle, monitor, nullptr);
    if (!handle_)
    {
        const char *description = nullptr;
        const int error = glfwGetError(&description);
        if (error == GLFW_NOT_INITIALIZED)
            problem = "cannot open the window: GLFW is not running";
        else if (error == GLFW_VERSION_UNAVAILABLE)
            problem = std::string(kRequirement) + "; " + DescribeDefaultContext();
        else
            problem = "cannot open a " + std::to_string(width) + "x" + std::to_string(height) +
                      (fullscreen ? " full-screen" : "") + " window (" +
                      (description ? description : "no reason given") + ")";
        return false;
    }
    glfwMakeContextCurrent(handle_);

    int major = glfwGetWindowAttrib(handle_, GLFW_CONTEXT_VERSION_MAJOR);
    int minor = glfwGetWindowAttrib(handle_, GLFW_CONTEXT_VERSION_MINOR);
    if (major * 100 + minor < 404 || !glfwExtensionSupported("GL_ARB_direct_state_access"))
    {
        problem = std::string(kRequirement) + "; " + DescribeContext();
        // No half-open window: the caller goes on without one.
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(handle_);
        handle_ = nullptr;
        return false;
    }

    glfwSetInputMode(handle_, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    glfwSetWindowRefreshCallback(handle_, &OnRefresh);
    return true;
}

// Before Create there is no window to close: nothing to do, and it reads as closed.
void Window::RequestClose()
{
    if (handle_)
        glfwSetWindowShouldClose(handle_, GLFW_TRUE);
}

bool Window::ShouldClose()
{
    return !handle_ || glfwWindowShouldClose(handle_) != 0;
}

void Window::Present()
{
    if (!handle_)
        return;
    glfwSwapBuffers(handle_);
    gExposed = false;
    glfwPollEvents();
}

bool Window::WaitForEvents(double seconds)
{
    if (!handle_)
        return false;
    glfwWaitEventsTimeout(seconds > 0.0 ? seconds : 0.0);
    return gExposed.exchange(false);
}

void Window::Wake()
{
    if (handle_)
        glfwPostEmptyEvent();
}

GLFWwindow *Window::GetHandle() const
{
    return handle_;
}

} // namespace gl44
} // namespace morv
