#pragma once

namespace kelvane
{

// Ctrl+C, kill and a hang-up (SIGINT, SIGTERM, SIGHUP on a POSIX system) end
// a run the way the window's close does: the handler only notes the signal,
// and the frame loops look at it once a frame, so a capture still finishes
// its file. Each system has its own file (StopSignalsPosix.cpp).

// Installs the handlers; call once, before anything that starts threads.
void CatchStopSignals();
// The signal that asked the run to stop, or 0.
int StopSignal();
// The exit status for a run that a signal stopped: 128 plus its number (129, 130, 143).
int StopSignalExitStatus();

} // namespace kelvane
