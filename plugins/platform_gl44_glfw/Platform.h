#pragma once

#include <morv/Platform.h>

namespace morv
{
namespace gl44
{

class Window;

// The platform on GLFW: starts and ends GLFW and creates the services.
class Platform : public IPlatform
{
public:
    // The library's one platform, created by the first call; the engine deletes it.
    static Platform *Instance();
    ~Platform() override;

    // Starts GLFW; on failure gives GLFW's reason in problem and returns false.
    bool Initialize(std::string &problem) override;
    // Ends GLFW, which also destroys the window.
    void Terminate() override;
    IFilesystem *CreateFilesystem() override;
    // The library's one window, created closed by the first call.
    IWindow *GetWindow() override;
    IInputManager *CreateInputManager() override;
    gpu::IGraphicsDevice *CreateGraphicsDevice() override;
    audio::IAudioDevice *CreateAudioDevice() override;
    audio::IAudioDevice *CreateSilentAudioDevice() override;

    // Called by the window's destructor, so that a later GetWindow makes a new one.
    static void ForgetWindow(Window *window);

private:
    static Platform *s_instance_;
    static Window *s_window_;
};

} // namespace gl44
} // namespace morv
