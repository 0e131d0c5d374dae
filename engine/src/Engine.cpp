#include <morv/Engine.h>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Gpu.h>
#include <morv/Log.h>
#include <morv/Platform.h>
#include <morv/PluginManager.h>

namespace morv
{

PluginManager *Engine::gPluginManager = nullptr;
IPlatform *Engine::gPlatform = nullptr;
IFilesystem *Engine::gFilesystem = nullptr;
Cache *Engine::gCache = nullptr;
IWindow *Engine::gWindow = nullptr;
gpu::IGraphicsDevice *Engine::gGraphicsDevice = nullptr;
audio::IAudioDevice *Engine::gAudioDevice = nullptr;
IInputManager *Engine::gInputManager = nullptr;

namespace
{

const char *const kPluginDirectory = "./plugins";

std::string Joined(const std::vector<std::string> &directories)
{
    std::string text;
    for (const std::string &directory : directories)
        text += (text.empty() ? "" : ", ") + directory;
    return text.empty() ? std::string("no plug-in directory") : text;
}

void ReportMissingPlatform(const std::string &id, bool registered, const std::vector<std::string> &directories)
{
    if (registered)
    {
        LogLine(Severity::Error, "morv") << "plug-in \"" << id << "\" in " << Joined(directories)
                                         << " gave no platform instance";
        return;
    }
    std::string found;
    for (IPluginManifest *manifest : Engine::gPluginManager->Find(""))
    {
        const char *other = manifest->GetId();
        found += (found.empty() ? "" : ", ") + std::string(other ? other : "");
    }
    LogLine(Severity::Error, "morv") << "no plug-in \"" << id << "\" in " << Joined(directories)
              << " (found: " << (found.empty() ? "none" : found) << ")";
}

template <typename T>
void Release(T *&service)
{
    delete service;
    service = nullptr;
}

} // namespace

void Engine::Initialize(const std::string &platformName)
{
    Initialize(platformName, {kPluginDirectory});
}

void Engine::Initialize(const std::string &platformName, const std::vector<std::string> &pluginDirectories)
{
    gPluginManager = new PluginManager;
    for (const std::string &directory : pluginDirectories)
        gPluginManager->RegisterAll(directory);

    const std::string id = "/platform/" + platformName;
    IPluginManifest *manifest = gPluginManager->Get(id);
    gPlatform = static_cast<IPlatform *>(manifest ? manifest->GetInstance() : nullptr);
    if (gPlatform)
    {
        gPlatform->Initialize();
        gFilesystem = gPlatform->CreateFilesystem();
    }
    else
    {
        ReportMissingPlatform(id, manifest != nullptr, pluginDirectories);
    }

    gCache = new Cache;
}

void Engine::CreateContext(unsigned width, unsigned height, bool fullscreen, bool soundOutput)
{
    if (!gPlatform)
        return;
    gWindow = gPlatform->GetWindow();
    // Everything below needs the open window.
    if (!gWindow)
        return;
    gWindow->Create(width, height, fullscreen);

    // Initialising the device needs the window's context, current since Create.
    gGraphicsDevice = gPlatform->CreateGraphicsDevice();
    if (gGraphicsDevice)
        gGraphicsDevice->Initialize();
    gAudioDevice = soundOutput ? gPlatform->CreateAudioDevice() : gPlatform->CreateSilentAudioDevice();
    gInputManager = gPlatform->CreateInputManager();
}

void Engine::Terminate()
{
    if (gWindow)
    {
        Release(gGraphicsDevice);
        gWindow->RequestClose();
        Release(gWindow);
    }
    // Their code lives in the platform plug-in, which is unloaded below.
    Release(gAudioDevice);
    Release(gInputManager);
    Release(gCache);
    Release(gFilesystem);
    if (gPlatform)
    {
        gPlatform->Terminate();
        Release(gPlatform);
    }
    // Last: every object released above has its code in a plug-in library.
    Release(gPluginManager);
}

} // namespace morv
