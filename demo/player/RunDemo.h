#pragma once

#include "CommandLine.h"

namespace kelvane
{

// Starts the engine, loads the presentation in ./data and plays it until the
// music ends, Escape or the window closes; or, with a capture path, renders
// it offline into a video. Returns the process exit status: 0 after a run,
// 1 when the engine, the window or the data cannot be started.
int RunDemo(const PlayerOptions &options);

} // namespace kelvane
