#include "LogCapture.h"

#include "GlErrorCheck.h"

namespace morv::test
{

LogCapture::LogCapture() : previous_(log::SetSink(this)) {}

LogCapture::~LogCapture()
{
    log::SetSink(previous_);
}

void LogCapture::Write(Severity severity, const char *component, const std::string &text)
{
    // A GL error goes on to the sink around the capture, so that a GlErrorCheck
    // there still fails the test; a capture only listens to the code under test.
    if (IsGlError(severity, component) && previous_)
    {
        previous_->Write(severity, component, text);
        return;
    }
    lines_.push_back({severity, component, text});
}

std::string LogCapture::Text() const
{
    std::string text;
    for (const Line &line : lines_)
        text += log::Format(line.component.c_str(), line.text) + "\n";
    return text;
}

} // namespace morv::test
