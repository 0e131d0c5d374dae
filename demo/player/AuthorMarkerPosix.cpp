#include "AuthorMarker.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace kelvane
{

namespace
{

const char kMark[] = ".kelvane-author";

// The process id in the mark; 0 when there is none.
long MarkedProcess()
{
    std::ifstream file(kMark);
    long pid = 0;
    if (!(file >> pid) || pid <= 0)
        return 0;
    return pid;
}

} // namespace

AuthorMarker::AuthorMarker()
{
    // A mark that cannot be written only lets a capture's window show.
    std::ofstream file(kMark, std::ios::trunc);
    file << static_cast<long>(getpid()) << '\n';
}

AuthorMarker::~AuthorMarker()
{
    if (MarkedProcess() == static_cast<long>(getpid()))
        std::remove(kMark);
}

bool AuthorWindowOpen()
{
    const long pid = MarkedProcess();
    if (pid == 0 || pid == static_cast<long>(getpid()))
        return false;
    // Signal 0 only asks whether the process is there (EPERM: it is, someone else's).
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace kelvane
