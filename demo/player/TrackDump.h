#pragma once

#include <string>
#include <vector>

namespace kelvane
{

// The text form of every track file in the directory, as synctrack dump
// writes it (sorted by track name, a blank line between tracks), so that
// compiling the text gives the same files. A file the player would reject
// is left out and named in problems.
std::string DumpTrackFiles(const std::string &directory, std::vector<std::string> &problems);

} // namespace kelvane
