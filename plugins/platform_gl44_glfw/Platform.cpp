/*
 * Implements the GLFW platform as a process-wide singleton. Instance and GetWindow create their
 * objects on first use and keep them in statics, which the destructor and ForgetWindow clear
 * again. The input manager is bound to the window's GLFW handle, so CreateInputManager creates the
 * window when none exists. Both audio devices log under kLogComponent.
 */
#include "Platform.h"

#include "AudioDevice.h"

#include "LogComponent.h"
#include "files/Filesystem.h"
#include "gl/Gl.h"
#include "gl/GraphicsDevice.h"
#include "glfw/InputManager.h"
#include "glfw/StartGlfw.h"
#include "glfw/Window.h"

namespace morv
{
namespace gl44
{

Platform *Platform::s_instance_ = nullptr;
Window *Platform::s_window_ = nullptr;

Platform *Platform::Instance()
{
    if (!s_instance_)
        s_instance_ = new Platform;
    return s_instance_;
}

// The engine deletes the platform and the window; the statics forget them so that
// a library that stays loaded (dlclose need not unload it) never hands out a
// deleted object.
Platform::~Platform()
{
    if (s_instance_ == this)
        s_instance_ = nullptr;
}

void Platform::ForgetWindow(Window *window)
{
    if (s_window_ == window)
        s_window_ = nullptr;
}

bool Platform::Initialize(std::string &problem)
{
    if (StartGlfw())
        return true;
    const char *description = nullptr;
    // glfwGetError also clears GLFW's last error; description stays null when none was recorded.
    glfwGetError(&description);
    problem = std::string("GLFW could not start (") + (description ? description : "no reason given") + ")";
    return false;
}

void Platform::Terminate()
{
    glfwTerminate();
}

IFilesystem *Platform::CreateFilesystem()
{
    // Relative to the working directory, so a name resolves to "./data/NAME".
    return new Filesystem("./data");
}

IWindow *Platform::GetWindow()
{
    if (!s_window_)
        s_window_ = new Window;
    return s_window_;
}

IInputManager *Platform::CreateInputManager()
{
    // GetWindow creates the window first if needed, since input is read from its handle.
    return new InputManager(static_cast<Window *>(GetWindow())->GetHandle());
}

gpu::IGraphicsDevice *Platform::CreateGraphicsDevice()
{
    return new GraphicsDevice;
}

audio::IAudioDevice *Platform::CreateAudioDevice()
{
    return new sound::AudioDevice(sound::AudioMixer::EOutput::Default, kLogComponent);
}

audio::IAudioDevice *Platform::CreateSilentAudioDevice()
{
    return new sound::AudioDevice(sound::AudioMixer::EOutput::Silent, kLogComponent);
}

} // namespace gl44
} // namespace morv
