/*
 * Scoped helpers for the benchmarks: each guard sets a process-wide state in its constructor and
 * puts it back or tears it down in its destructor, and EngineWithoutWindow installs the do-nothing
 * graphics device only once the engine has found its platform.
 */
#include "BenchSupport.h"
#include "NullDevice.h"

#include <cstdlib>

#include <morv/Engine.h>

WorkingDirectory::WorkingDirectory(const std::filesystem::path &path) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory()
{
    std::filesystem::current_path(previous_);
}

EngineWithoutWindow::EngineWithoutWindow()
{
    morv::Engine::Initialize("gl44-glfw");
    if (Ready())
        morv::Engine::gGraphicsDevice = CreateNullDevice();
}

EngineWithoutWindow::~EngineWithoutWindow()
{
    delete morv::Engine::gGraphicsDevice;
    morv::Engine::gGraphicsDevice = nullptr;
    morv::Engine::Terminate();
}

bool EngineWithoutWindow::Ready() const
{
    return morv::Engine::gPlatform != nullptr;
}

std::filesystem::path MakeTemporaryDirectory(const std::string &prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp fills in the six X's in place, so pattern becomes the path of the directory it
    // created.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

// Each single quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s',
// which the shell joins back into one word.
std::string ShellQuoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
