#include <morv/Engine.h>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Gpu.h>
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

// Why no platform "id" could be had: one line for the caller.
std::string MissingPlatform(const std::string &id, bool registered, const std::vector<std::string> &directories)
{
    if (registered)
        return "plug-in \"" + id + "\" in " + Joined(directories) + " gave no platform instance";
    std::string found;
    for (IPluginManifest *manifest : Engine::gPluginManager->Find(""))
    {
        const char *other = manifest->GetId();
        found += (found.empty() ? "" : ", ") + std::string(other ? other : "");
    }
    return "no plug-in \"" + id + "\" in " + Joined(directories) + " (found: " + (found.empty() ? "none" : found) + ")";
}

// The platform speaks under its own name, as its log lines do.
std::string gPlatformName;
// A platform that did not start is asked for nothing more.
bool gPlatformStarted = false;

// A failure of the platform with its own reason, or a stated one when it gave none.
StartResult PlatformFailure(const std::string &problem, const char *otherwise)
{
    return StartResult::Failure(gPlatformName, problem.empty() ? otherwise : problem);
}

template <typename T>
void Release(T *&service)
{
    delete service;
    service = nullptr;
}

} // namespace

StartResult Engine::Initialize(const std::string &platformName)
{
    return Initialize(platformName, {kPluginDirectory});
}

StartResult Engine::Initialize(const std::string &platformName, const std::vector<std::string> &pluginDirectories)
{
    gPluginManager = new PluginManager;
    for (const std::string &directory : pluginDirectories)
        gPluginManager->RegisterAll(directory);

    gPlatformName = platformName;
    const std::string id = "/platform/" + platformName;
    IPluginManifest *manifest = gPluginManager->Get(id);
    gPlatform = static_cast<IPlatform *>(manifest ? manifest->GetInstance() : nullptr);
    StartResult result;
    if (gPlatform)
    {
        std::string problem;
        gPlatformStarted = gPlatform->Initialize(problem);
        if (!gPlatformStarted)
            result = PlatformFailure(problem, "the platform did not start");
        gFilesystem = gPlatform->CreateFilesystem();
    }
    else
    {
        result = StartResult::Failure("morv", MissingPlatform(id, manifest != nullptr, pluginDirectories));
    }

    gCache = new Cache;
    return result;
}

StartResult Engine::CreateContext(unsigned width, unsigned height, bool fullscreen, bool soundOutput)
{
    if (!gPlatform)
        return StartResult::Failure("morv", "no platform to open a window with");
    if (!gPlatformStarted)
        return StartResult::Failure("morv", "platform \"" + gPlatformName + "\" did not start; no window is opened");
    gWindow = gPlatform->GetWindow();
    // Everything below needs the open window.
    std::string problem;
    if (!gWindow)
        return PlatformFailure(problem, "the platform gave no window");
    if (!gWindow->Create(width, height, fullscreen, problem))
    {
        Release(gWindow);
        return PlatformFailure(problem, "the window did not open");
    }

    // Initialising the device needs the window's context, current since Create.
    gGraphicsDevice = gPlatform->CreateGraphicsDevice();
    if (!gGraphicsDevice)
        return PlatformFailure(problem, "the platform gave no graphics device");
    if (!gGraphicsDevice->Initialize(problem))
    {
        Release(gGraphicsDevice);
        return PlatformFailure(problem, "the graphics device did not start");
    }
    gAudioDevice = soundOutput ? gPlatform->CreateAudioDevice() : gPlatform->CreateSilentAudioDevice();
    gInputManager = gPlatform->CreateInputManager();
    return StartResult();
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
    gPlatformName.clear();
    gPlatformStarted = false;
}

} // namespace morv
