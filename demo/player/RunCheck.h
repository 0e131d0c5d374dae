#pragma once

#include "CommandLine.h"

namespace kelvane
{

// Kelvane --check: runs the player's own loading code over the run directory
// without playing it and prints every finding (each line the loading code
// writes: broken references, unreadable files, values of the wrong type,
// shaders that do not compile) on standard output, then a summary line.
// Shaders are compiled in a small window when there is a display; without
// one they are only looked for, with a note. Returns 0 when nothing was
// found, 1 otherwise.
int RunCheck(const PlayerOptions &options);

} // namespace kelvane
