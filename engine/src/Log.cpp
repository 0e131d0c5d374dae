#include <morv/Log.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace morv
{

namespace
{

// Writes through std::cerr, as the lines did before there was a log, so that
// code that redirects std::cerr's buffer still sees every line.
class StandardErrorSink : public ILogSink
{
public:
    void Write(Severity severity, const char *component, const std::string &text) override
    {
        if (severity < Severity::Warning && log::Quiet())
            return;
        std::cerr << log::Format(component, text) << '\n';
        std::cerr.flush();
    }
};

StandardErrorSink gStandardError;
ILogSink *gSink = &gStandardError;
// Guards gSink and serialises writes, so lines from several threads stay whole.
std::mutex gMutex;

} // namespace

namespace log
{

void Write(Severity severity, const char *component, const std::string &text)
{
    if (severity == Severity::Debug && !Verbose())
        return;
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n')
        trimmed.pop_back();
    std::lock_guard<std::mutex> lock(gMutex);
    gSink->Write(severity, component ? component : "", trimmed);
}

ILogSink *SetSink(ILogSink *sink)
{
    std::lock_guard<std::mutex> lock(gMutex);
    ILogSink *previous = gSink == &gStandardError ? nullptr : gSink;
    gSink = sink ? sink : &gStandardError;
    return previous;
}

namespace
{

bool Set(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

} // namespace

bool Verbose()
{
    return Set("MORV_VERBOSE");
}

bool Quiet()
{
    return Set("MORV_QUIET");
}

std::string Format(const char *component, const std::string &text)
{
    if (!component || !*component)
        return text;
    return std::string(component) + ": " + text;
}

} // namespace log

} // namespace morv
