#pragma once

#include <string>
#include <utility>
#include <vector>

#include <morv/Engine.h>
#include <morv/Log.h>

namespace kelvane
{

// The engine's run for one program: started through it, terminated when it
// goes. Declare it before every owner of what the plug-ins made (scope
// locals go in reverse order), so that those are released before Terminate
// unloads the plug-ins, and every way out of the scope is a plain return.
class EngineSession
{
public:
    // platformName: the platform plug-in's name, the player's by default.
    explicit EngineSession(std::string platformName = "gl44-glfw") : platformName_(std::move(platformName)) {}
    ~EngineSession() { morv::Engine::Terminate(); }
    EngineSession(const EngineSession &) = delete;
    EngineSession &operator=(const EngineSession &) = delete;

    // Engine::Initialize with the platform; false, said in the log, when it fails.
    bool Initialize(const std::vector<std::string> &pluginDirectories)
    {
        return Said(morv::Engine::Initialize(platformName_, pluginDirectories));
    }
    // Engine::CreateContext; false, said in the log, when it fails.
    bool CreateContext(int width, int height, bool fullscreen, bool soundOutput)
    {
        return Said(morv::Engine::CreateContext(static_cast<unsigned>(width), static_cast<unsigned>(height), fullscreen,
                                                soundOutput));
    }

    // A failure's line, under the component that found it; true for success.
    static bool Said(const morv::StartResult &result)
    {
        if (!result)
            morv::log::Write(morv::Severity::Error, result.component.c_str(), result.message);
        return static_cast<bool>(result);
    }

private:
    std::string platformName_;
};

} // namespace kelvane
