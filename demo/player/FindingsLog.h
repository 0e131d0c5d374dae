#pragma once

#include <morv/Log.h>

#include <mutex>
#include <string>
#include <vector>

namespace kelvane
{

// The most lines of findings kept to be shown (on the overlay, in the key
// editor): a file of 10^5 bad lines is said in full on standard error once,
// and shown as its first lines and how many more there are.
constexpr size_t kMaxShownFindings = 100;
// Characters kept of one line: the overlay shows a few hundred.
constexpr size_t kMaxShownLineLength = 1000;

// Cuts lines to kMaxShownFindings, the last one then saying how many more
// there are ("... and 99901 more on standard error"), counting unkept lines
// that were said but never kept; and each line to kMaxShownLineLength.
void CapShownFindings(std::vector<std::string> &lines, size_t unkept = 0);

// While it exists, keeps a copy of every warning and error logged (the
// show's findings as they are said; see kMaxShownFindings), and passes every
// line on to the sink that was in use before it.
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
    // Lines said beyond those kept.
    size_t more_ = 0;
};

} // namespace kelvane
