#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include <morv/Log.h>

// Ends a program whose results go to standard output: output that could not
// be written (a full disk, /dev/full, a closed terminal) is an error with a
// line naming the reason, never status 0. Returns the status to exit with:
// the program's own, or 1 when it was 0 and the output failed.
inline int FinishStandardOutput(const char *program, int status)
{
    std::cout.flush();
    const bool failed = !std::cout.good() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    if (!failed)
        return status;
    // The failed write's errno is long gone: the output is lost anyway, so
    // one more byte tells why.
    errno = 0;
    const bool probed = ::write(STDOUT_FILENO, "\n", 1) < 0;
    const int reason = probed ? errno : 0;
    morv::LogLine(morv::Severity::Error, program)
        << "cannot write to standard output: " << (reason != 0 ? std::strerror(reason) : "write error");
    return status == 0 ? 1 : status;
}
