#include "RunCheck.h"

#include "ClockStreams.h"
#include "PlayerLog.h"
#include "Presentation.h"
#include "ScopedEnvironment.h"
#include "ShowFiles.h"
#include "TrackSource.h"
#include "scene/DataText.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include <morv/Audio.h>
#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Platform.h>

using namespace morv;

namespace kelvane
{

namespace
{

// Passes everything to another buffer and counts the lines that pass.
class LineCounter : public std::streambuf
{
public:
    explicit LineCounter(std::streambuf *target) : target_(target) {}
    int Lines() const { return lines_ + (open_ ? 1 : 0); }

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        Count(static_cast<char>(c));
        return target_->sputc(static_cast<char>(c));
    }
    std::streamsize xsputn(const char *text, std::streamsize size) override
    {
        for (std::streamsize i = 0; i < size; ++i)
            Count(text[i]);
        return target_->sputn(text, size);
    }
    int sync() override { return target_->pubsync(); }

private:
    void Count(char c)
    {
        if (c == '\n')
        {
            lines_ += open_ ? 1 : 0;
            open_ = false;
        }
        else
            open_ = true;
    }

    std::streambuf *target_;
    int lines_ = 0;
    bool open_ = false;
};

// The log's lines into a stream while it lives, counted; the sink in use
// before comes back after.
class LogToStream : public ILogSink
{
public:
    explicit LogToStream(std::ostream &out) : out_(out), previous_(log::SetSink(this)) {}
    ~LogToStream() override { log::SetSink(previous_); }
    LogToStream(const LogToStream &) = delete;
    LogToStream &operator=(const LogToStream &) = delete;

    void Write(Severity, const char *component, const std::string &text) override
    {
        out_ << log::Format(component, text) << '\n';
        ++lines_;
    }
    int Lines() const { return lines_; }

private:
    std::ostream &out_;
    ILogSink *previous_;
    int lines_ = 0;
};

// Standard error into another buffer while it lives.
class ErrorRedirect
{
public:
    explicit ErrorRedirect(std::streambuf *target) : saved_(std::cerr.rdbuf(target)) {}
    ~ErrorRedirect() { std::cerr.rdbuf(saved_); }
    ErrorRedirect(const ErrorRedirect &) = delete;
    ErrorRedirect &operator=(const ErrorRedirect &) = delete;

private:
    std::streambuf *saved_;
};

// The demo description, read as the player reads it; empty when unusable (said why).
Configuration ReadDemo()
{
    const std::string text = Engine::gCache->LoadString("kelvane.demo");
    const std::string binary = FindNonTextByte(text);
    Configuration demo(binary.empty() ? text : std::string());
    if (demo.Count("") == 0)
    {
        if (binary.empty())
            Log(morv::Severity::Error) << "\"kelvane.demo\" is missing or empty in ./data; nothing to play";
        else
            Log(morv::Severity::Error) << "\"kelvane.demo\" is not a text file (" << binary << "); nothing to play";
    }
    return demo;
}

void CheckSoundtrack(const Configuration &demo)
{
    TypedValue named = demo.Get("soundtrack");
    const std::string name = named.GetType() == TypedValue::String ? named.AsString() : std::string();
    if (name.empty())
    {
        Log(morv::Severity::Warning) << "\"kelvane.demo\" names no soundtrack (\"soundtrack = FILE\")";
        return;
    }
    IFile *file = Engine::gFilesystem->Open(name);
    const long size = file ? file->Size() : -1;
    std::unique_ptr<audio::IAudioStream> stream;
    if (file != nullptr && size > 0 && size <= 0x7fffffff && Engine::gAudioDevice != nullptr)
    {
        std::vector<char> bytes(static_cast<size_t>(size));
        const unsigned read = file->ReadAll(bytes.data(), static_cast<unsigned>(size));
        stream.reset(Engine::gAudioDevice->CreateStream(bytes.data(), static_cast<int>(read)));
    }
    delete file;
    if (size < 0)
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" not found in ./data";
    else if (size == 0)
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" is empty";
    else if (Engine::gAudioDevice != nullptr && (!stream || stream->GetLength() <= 0.0f))
        Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" cannot be played";
}

} // namespace

int RunCheck(const PlayerOptions &options)
{
    const char *display = std::getenv("DISPLAY");
    const bool windowed = display != nullptr && *display != '\0';

    // Without a display the platform's note that its window system cannot
    // start is expected, and not a finding.
    std::ostringstream startup;
    {
        ErrorRedirect quiet(startup.rdbuf());
        LogToStream quietLog(startup);
        Engine::Initialize("gl44-glfw");
    }
    if (Engine::gPlatform == nullptr || Engine::gFilesystem == nullptr)
    {
        std::cerr << startup.str();
        Log(morv::Severity::Error) << "cannot check: the platform plug-in did not start";
        Engine::Terminate();
        return 1;
    }
    if (windowed)
    {
        ErrorRedirect quiet(startup.rdbuf());
        LogToStream quietLog(startup);
        // Shaders are compiled in a window that never shows.
        ScopedEnvironment hidden("MORV_HIDDEN_WINDOW", "1");
        Engine::CreateContext(64, 64, false);
    }

    std::cout << "Kelvane --check: checking the run directory";
    if (!options.tracksPath.empty())
        std::cout << " with the tracks of " << options.tracksPath;
    std::cout << "\n";
    // What the platform says of the machine (no sound card, ...) concerns no
    // file of the show; it matters only when there is no device to compile on.
    if (windowed && Engine::gGraphicsDevice == nullptr)
    {
        std::istringstream lines(startup.str());
        for (std::string line; std::getline(lines, line);)
            std::cout << "note: " << line << "\n";
    }
    if (Engine::gGraphicsDevice == nullptr)
        std::cout << "note: " << (windowed ? "no OpenGL device could be opened" : "no display")
                  << "; shaders are looked for but not compiled\n";
    std::cout.flush();

    LineCounter counter(std::cout.rdbuf());
    int findings = 0;
    {
        ErrorRedirect redirect(&counter);
        LogToStream findingsLog(std::cout);
        const Configuration demo = ReadDemo();
        if (demo.Count("") > 0)
        {
            CheckSoundtrack(demo);
            for (const std::string &shader : PlayerShaderNames())
            {
                if (!Engine::gFilesystem->Exists(shader))
                    Log(morv::Severity::Warning) << "shader \"" << shader << "\" is not in ./data";
            }

            TrackSource source;
            source.path = options.tracksPath;
            if (!options.tracksPath.empty())
                CompileTrackSourceLoudly(options.tracksPath, source);
            SilentClockStream clock;
            Presentation presentation;
            if (!options.tracksPath.empty())
                presentation.UseTrackSource(&source);
            presentation.Build(demo, &clock);
            presentation.ReleaseRenderer();
            std::cerr.flush();
            findings = counter.Lines() + findingsLog.Lines();
            Engine::Terminate();
            presentation.Release();
        }
        else
        {
            findings = counter.Lines() + findingsLog.Lines();
            Engine::Terminate();
        }
    }
    std::cout << "Kelvane --check: " << (findings == 0 ? std::string("no findings") : std::to_string(findings) +
                                                                                           (findings == 1 ? " finding" : " findings"))
              << "\n";
    return findings == 0 ? 0 : 1;
}

} // namespace kelvane
