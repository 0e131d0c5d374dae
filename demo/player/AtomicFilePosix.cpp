/*
 * Replaces a file's bytes by writing a scratch file beside it and renaming, and removes scratch
 * files left by stopped writes. Both name scratch files through ScratchPrefix, so cleanup matches
 * exactly what a write leaves: ".#", the file name, a dot and mkstemp's six characters. A write
 * copies the target's permission bits, writes, fsyncs and closes, then renames, and each failure
 * after mkstemp unlinks the scratch file.
 */
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane
{

namespace
{

// The scratch name's start: ".#" marks an editor's scratch file, which the
// file watcher does not reload for.
std::string ScratchPrefix(const std::string &path, std::string &directory)
{
    // The directory keeps its trailing slash so it can be prefixed directly; it is empty for a
    // bare name, meaning the working directory. "shows/a.txt" gives "shows/" and ".#a.txt.".
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ".#" + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}

} // namespace

void RemoveStaleScratchFiles(const std::string &path)
{
    std::string directory;
    const std::string prefix = ScratchPrefix(path, directory);
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    // The error_code overloads make an unreadable directory or entry end or skip quietly rather
    // than throw.
    for (const auto &entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error))
    {
        const std::string name = entry.path().filename().string();
        // mkstemp's six letters follow the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !entry.is_regular_file(error))
            continue;
        const auto written = entry.last_write_time(error);
        // A file whose time cannot be read is kept.
        if (!error && now - written > std::chrono::minutes(1))
            std::filesystem::remove(entry.path(), error);
    }
}

bool ReplaceFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    std::string directory;
    std::string scratch = ScratchPrefix(path, directory);
    // mkstemp rewrites the six X's in place, hence the mutable data(); scratch then holds the real
    // name for unlink and rename.
    scratch = directory + scratch + "XXXXXX";
    const int fd = mkstemp(scratch.data());
    if (fd < 0)
    {
        error = "cannot write beside " + path + ": " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char *what) {
        error = std::string(what) + " " + path + ": " + std::strerror(errno);
        close(fd);
        unlink(scratch.c_str());
        return false;
    };
    struct stat info;
    // Only when the target exists; the mask keeps the permission, setuid, setgid and sticky bits
    // and drops the file type.
    if (stat(path.c_str(), &info) == 0 && fchmod(fd, info.st_mode & 07777) != 0)
        return fail("cannot keep the permissions of");
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        // A write interrupted by a signal is retried, and a partial write continues from where it
        // stopped; 0 counts as failure rather than looping forever.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write");
        written += static_cast<size_t>(n);
    }
    // The bytes reach the disk before the name points at them.
    if (fsync(fd) != 0)
        return fail("cannot flush");
    if (close(fd) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(scratch.c_str());
        return false;
    }
    // The scratch file is in the target's directory, so the rename replaces the target in one
    // step.
    if (std::rename(scratch.c_str(), path.c_str()) != 0)
    {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        unlink(scratch.c_str());
        return false;
    }
    return true;
}

} // namespace kelvane
