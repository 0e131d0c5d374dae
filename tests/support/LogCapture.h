#pragma once

#include <string>
#include <vector>

#include <morv/Log.h>

namespace morv::test
{

// Records every diagnostic line sent through morv::log while it lives, in
// place of the sink in use (standard error by default), which it puts back
// when it goes. Only code that writes through morv::log is seen. GL errors
// (component "gl", severity Error) pass on to the sink it replaced, when there
// is one, so a GlErrorCheck around the capture still sees them.
class LogCapture : public ILogSink
{
public:
    struct Line
    {
        Severity severity;
        std::string component;
        std::string text;
    };

    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    void Write(Severity severity, const char *component, const std::string &text) override;

    // The lines recorded so far, oldest first.
    const std::vector<Line> &Lines() const { return lines_; }
    // The lines as the standard-error sink would have printed them, each with its newline.
    std::string Text() const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    ILogSink *previous_;
};

} // namespace morv::test
