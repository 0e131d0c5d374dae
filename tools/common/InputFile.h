#pragma once

#include <cstddef>
#include <string>

#include <morv/FileAccess.h>
#include <morv/Log.h>

// Files named on a tool's command line are read whole; a file this large is
// none of the files the tools read.
constexpr size_t kMaxInputFileBytes = size_t(1) << 30;

// Reads the file named on the command line into bytes. A FIFO or device is
// refused, not read without end. False, with one line of program's naming the
// file and the reason, when it cannot be read.
inline bool ReadInputFile(const char *program, const std::string &path, std::string &bytes)
{
    std::string problem;
    if (morv::ReadRegularFile(path, bytes, kMaxInputFileBytes, problem))
        return true;
    morv::LogLine(morv::Severity::Error, program) << "cannot open \"" << path << "\": " << problem;
    return false;
}
