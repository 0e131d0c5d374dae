#pragma once

#include <morv/Log.h>

namespace kelvane
{

// The player's diagnostic lines, all under one component name:
//   Log(morv::Severity::Warning) << "soundtrack \"" << name << "\" is empty";
// goes out as "Kelvane: soundtrack ... is empty" through the engine's log.
constexpr const char *kLogComponent = "Kelvane";

inline morv::LogLine Log(morv::Severity severity)
{
    return morv::LogLine(severity, kLogComponent);
}

} // namespace kelvane
