#pragma once

#include <string>
#include <vector>

namespace morv
{

// The driver's compile log as lines that name the shader file: the source
// position each driver writes in its own way ("0:15(53)" from Mesa,
// "0(15)" from NVIDIA, "ERROR: 0:15:" from AMD and Intel) becomes
// "NAME:15:53:" or "NAME:15:", the form editors and terminals jump to.
// Lines without a position are kept after "NAME: "; empty lines are dropped.
// The loader passes the file's own text to the compiler line for line, so
// the driver's line numbers are the file's.
std::vector<std::string> CompilerLogLines(const std::string &name, const std::string &log);

} // namespace morv
