#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane
{

bool ReplaceFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // ".#" marks an editor's scratch file: the watcher does not reload for it.
    std::string scratch = directory + ".#" + name + ".XXXXXX";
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
    if (stat(path.c_str(), &info) == 0 && fchmod(fd, info.st_mode & 07777) != 0)
        return fail("cannot keep the permissions of");
    size_t written = 0;
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail("cannot write");
        written += static_cast<size_t>(n);
    }
    if (fsync(fd) != 0)
        return fail("cannot flush");
    if (close(fd) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(scratch.c_str());
        return false;
    }
    if (std::rename(scratch.c_str(), path.c_str()) != 0)
    {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        unlink(scratch.c_str());
        return false;
    }
    return true;
}

} // namespace kelvane
