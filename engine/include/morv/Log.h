#pragma once

#include <morv/Export.h>
#include <sstream>
#include <string>

namespace morv
{

enum class Severity
{
    Debug, // Only shown with MORV_VERBOSE set (see log::Verbose).
    Info,
    Warning, // Something was skipped or read as a default; the run goes on.
    Error,   // An operation failed.
};

// Receives every diagnostic line of the process. One sink serves the engine,
// the plug-ins, the player and the tools; the default one writes standard error.
class MORV_API ILogSink
{
public:
    virtual ~ILogSink() = default;
    // component names who speaks ("morv", "gl44-glfw", "Kelvane"); text is one
    // message without the component prefix and without a trailing newline.
    virtual void Write(Severity severity, const char *component, const std::string &text) = 0;
};

namespace log
{

// Sends one message to the sink in use. Debug messages are dropped unless
// Verbose(). Safe to call from any thread; lines are never interleaved.
MORV_API void Write(Severity severity, const char *component, const std::string &text);
// Installs a sink (not owned) and returns the one in use before it; null
// restores the standard-error sink. The caller keeps the sink alive until it
// puts the previous one back.
MORV_API ILogSink *SetSink(ILogSink *sink);
// True when MORV_VERBOSE is set to anything but "" or "0".
MORV_API bool Verbose();
// True when MORV_QUIET is set to anything but "" or "0": the standard-error
// sink then shows warnings and errors only (other sinks see every line).
MORV_API bool Quiet();
// How the standard-error sink formats a message: "component: text".
MORV_API std::string Format(const char *component, const std::string &text);

} // namespace log

// Collects one message with << and sends it when the statement ends:
//   morv::LogLine(morv::Severity::Warning, "png") << name << ": not a PNG file";
class LogLine
{
public:
    LogLine(Severity severity, const char *component) : severity_(severity), component_(component) {}
    LogLine(const LogLine &) = delete;
    LogLine &operator=(const LogLine &) = delete;
    ~LogLine() { log::Write(severity_, component_, text_.str()); }

    template <typename T>
    LogLine &operator<<(const T &value)
    {
        text_ << value;
        return *this;
    }

private:
    Severity severity_;
    const char *component_;
    std::ostringstream text_;
};

} // namespace morv
