#pragma once

#include <string>
#include <vector>

namespace kelvane
{

// The name among names nearest to a mistyped one (fewest letters added,
// removed or changed, case aside), for "did you mean ...?"; empty when none
// is near enough to be what was meant.
std::string NearestName(const std::string &name, const std::vector<std::string> &names);

} // namespace kelvane
