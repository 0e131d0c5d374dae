#include "FindingsLog.h"

#include "PlayerLog.h"

#include <cstring>
#include <iostream>

namespace kelvane
{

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
        lines_.push_back(std::strcmp(component, kLogComponent) == 0 ? text : morv::log::Format(component, text));
    }
    if (previous_ != nullptr)
        previous_->Write(severity, component, text);
    else
        std::cerr << morv::log::Format(component, text) << '\n' << std::flush;
}

std::vector<std::string> FindingsLog::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
}

} // namespace kelvane
