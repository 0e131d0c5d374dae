#pragma once

#include <string>

#include <morv/Gpu.h>

namespace morv
{

// A shader file split into its stage and the text the compiler gets.
struct StageTaggedSource
{
    // Set by the last directive line with a known stage name; None without one.
    gpu::EShaderType stage = gpu::EShaderType::None;
    // Every line of the file followed by one line feed, directive lines emptied.
    std::string source;
};

// Reads stage-tagged GLSL: carriage returns are dropped, and every line that is
// exactly "#pragma stage NAME" (NAME of lowercase letters and underscores) is a
// directive. Known names (vertex, hull, domain, geometry, pixel, compute) set
// the stage; every directive line becomes an empty line.
StageTaggedSource ParseStageDirectives(const std::string &text);

// The shader type a directive's name selects; None for any other name.
gpu::EShaderType StageFromName(const std::string &name);

} // namespace morv
