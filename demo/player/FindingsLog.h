#pragma once

#include <morv/Log.h>

#include <mutex>
#include <string>
#include <vector>

namespace kelvane
{

// While it exists, keeps a copy of every warning and error logged (the
// show's findings as they are said), and passes every line on to the sink
// that was in use before it.
class FindingsLog : public morv::ILogSink
{
public:
    FindingsLog();
    ~FindingsLog() override;
    FindingsLog(const FindingsLog &) = delete;
    FindingsLog &operator=(const FindingsLog &) = delete;

    void Write(morv::Severity severity, const char *component, const std::string &text) override;
    // The lines kept since the last call, the player's own without its name.
    std::vector<std::string> Take();

private:
    morv::ILogSink *previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace kelvane
