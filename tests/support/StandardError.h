#pragma once

#include <functional>
#include <string>

namespace morv::test
{

// Runs the action and returns what it wrote to standard error, for code that
// does not write through morv::log (use LogCapture where it does).
std::string StandardError(const std::function<void()> &action);

} // namespace morv::test
