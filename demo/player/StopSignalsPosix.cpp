#include "StopSignals.h"

#include <csignal>

namespace kelvane
{

namespace
{

volatile std::sig_atomic_t s_stopSignal_ = 0;

extern "C" void NoteStopSignal(int signal)
{
    s_stopSignal_ = signal;
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = &NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // Blocking calls go on: the loops see the flag at the next frame.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or a job manager's hang-up ends the run as kill does.
    sigaction(SIGHUP, &action, nullptr);
}

int StopSignal()
{
    return s_stopSignal_;
}

int StopSignalExitStatus()
{
    return 128 + s_stopSignal_;
}

} // namespace kelvane
