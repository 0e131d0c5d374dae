/*
 * Keeps a capped copy of each warning and error logged while the object lives, and passes every
 * line on to the sink it replaced, or to standard error when there was none. The constructor
 * installs the object as the sink and the destructor puts the earlier one back, so these objects
 * must be destroyed in the reverse order of their creation. Write and Take share lines_ and more_
 * under one mutex.
 */
#include "FindingsLog.h"

#include "PlayerLog.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace kelvane
{

namespace
{

std::string MoreLine(size_t more)
{
    return "... and " + std::to_string(more) + " more on standard error";
}

void CutLine(std::string &line)
{
    if (line.size() > kMaxShownLineLength)
    {
        const size_t more = line.size() - kMaxShownLineLength;
        line.resize(kMaxShownLineLength);
        line += " ... (" + std::to_string(more) + " characters more on standard error)";
    }
}

} // namespace

void CapShownFindings(std::vector<std::string> &lines, size_t unkept)
{
    for (std::string &line : lines)
        CutLine(line);
    // Lines said but never kept, plus those past the cap: 150 lines with unkept 5 gives 55.
    const size_t more = unkept + (lines.size() > kMaxShownFindings ? lines.size() - kMaxShownFindings : 0);
    // With no line to give way, the count is dropped.
    if (more == 0 || lines.empty())
        return;
    lines.resize(std::min(lines.size(), kMaxShownFindings));
    // The last line kept gives way to the count.
    lines.back() = MoreLine(more + 1);
}

FindingsLog::FindingsLog() : previous_(morv::log::SetSink(this)) {}

FindingsLog::~FindingsLog()
{
    morv::log::SetSink(previous_);
}

void FindingsLog::Write(morv::Severity severity, const char *component, const std::string &text)
{
    if (severity >= morv::Severity::Warning)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Past the cap a line is only counted, so memory stays bounded however much is said.
        if (lines_.size() < kMaxShownFindings)
        {
            lines_.push_back(std::strcmp(component, kLogComponent) == 0 ? text : morv::log::Format(component, text));
            CutLine(lines_.back());
        }
        else
            ++more_;
    }
    // Lines below Warning reach standard error only when logging is not quiet.
    if (previous_ != nullptr)
        previous_->Write(severity, component, text);
    else if (severity >= morv::Severity::Warning || !morv::log::Quiet())
        std::cerr << morv::log::Format(component, text) << '\n' << std::flush;
}

std::vector<std::string> FindingsLog::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    // The swap leaves lines_ empty, so the next Take starts afresh.
    CapShownFindings(taken, more_);
    more_ = 0;
    return taken;
}

} // namespace kelvane
