#pragma once

// The engine in one page: a program's run, and who owns what.
//
//   Engine::Initialize("gl44-glfw");        plug-ins loaded, platform started,
//                                           gFilesystem (./data) and gCache made
//   Engine::CreateContext(w, h, false);     gWindow opened with its OpenGL context,
//                                           gGraphicsDevice, gAudioDevice, gInputManager
//   ... both give back a StartResult: on failure the program says its
//       message (the engine logs none of it) and calls Terminate
//   ... load: gCache->Get<gpu::IShader>("shaders/x.glsl"), Get<Pixmap>(...),
//       gAudioDevice->CreateStream(...); the program owns what it creates
//       through the devices (buffers, pipelines, textures, streams)
//   each frame, on the thread that created the window:
//     gInputManager->Update();              one sample of keys, mouse and pads
//     position = stream->GetPosition();     the music is the clock
//     device->SetRenderTarget / Clear / SetShaderPipeline / SetTexture /
//       Draw...;                            uniforms through IShaderVariable::Set
//     gWindow->Present();                   swap, then window events
//   ... release everything made through the devices and the cache's objects,
//   Engine::Terminate();                    services released in reverse order,
//                                           plug-ins unloaded last
//
// Every object a plug-in made must be released before Terminate: its code
// lives in the plug-in's library, which Terminate unloads.

#include <morv/Export.h>
#include <string>
#include <utility>
#include <vector>

namespace morv
{

class PluginManager;
class IPlatform;
class IFilesystem;
class Cache;
class IWindow;
class IInputManager;

namespace gpu
{
class IGraphicsDevice;
}

namespace audio
{
class IAudioDevice;
}

// What a start-up operation gives back. On failure, who found the problem (a
// log component: "morv", or the platform's name) and one line saying what it
// is; the operation logs nothing of it, so that the caller says it once.
struct StartResult
{
    bool ok = true;
    std::string component;
    std::string message;

    explicit operator bool() const { return ok; }
    static StartResult Failure(std::string component, std::string message)
    {
        return StartResult{false, std::move(component), std::move(message)};
    }
};

// The engine's lifecycle and its registry of services. Every pointer is null
// until the operation that sets it, and null again after Terminate.
class MORV_API Engine
{
public:
    // Loads the plug-ins of "./plugins", starts the platform "/platform/" +
    // platformName and creates the file system and the cache (always). When
    // no such platform exists, fails naming it ("morv") and leaves gPlatform
    // and gFilesystem null; when the platform cannot start, fails with its
    // reason under the platform's name, and CreateContext will fail too.
    static StartResult Initialize(const std::string &platformName);
    // The same with the plug-ins of each directory in turn; a plug-in that
    // gives an id already registered replaces the earlier one, so a later
    // directory overrides an earlier one.
    static StartResult Initialize(const std::string &platformName, const std::vector<std::string> &pluginDirectories);
    // Opens the window, then creates the graphics device, the audio device and
    // the input manager. Without soundOutput the audio device opens no sound
    // output (for offline rendering). Fails without a platform, or with the
    // platform's reason when the window cannot open or the device cannot
    // start; what did not start is left null, the rest is Terminate's.
    static StartResult CreateContext(unsigned width, unsigned height, bool fullscreen, bool soundOutput = true);
    // Releases every service in reverse dependency order and unloads the
    // plug-ins last; skips what was never created.
    static void Terminate();

    static PluginManager *gPluginManager;
    static IPlatform *gPlatform;
    static IFilesystem *gFilesystem;
    static Cache *gCache;
    static IWindow *gWindow;
    static gpu::IGraphicsDevice *gGraphicsDevice;
    static audio::IAudioDevice *gAudioDevice;
    static IInputManager *gInputManager;
};

} // namespace morv
