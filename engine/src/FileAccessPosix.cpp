#include <morv/FileAccess.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morv
{

namespace
{

const char *KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

std::string RealPath(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

} // namespace

std::FILE *OpenRegularFile(const std::string &path, std::string &problem, long long *size)
{
    problem.clear();
    // Non-blocking, so that opening a FIFO returns at once; the check below
    // then refuses it on the very descriptor that was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        if (errno != ENOENT && errno != ENOTDIR)
            problem = std::strerror(errno);
        return nullptr;
    }
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        problem = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode))
    {
        problem = std::string("is ") + KindOf(info.st_mode) + ", not a regular file";
        close(fd);
        return nullptr;
    }
    // Reads of a regular file never block; the flag is cleared all the same.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE *stream = fdopen(fd, "rb");
    if (!stream)
    {
        problem = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    if (size)
        *size = static_cast<long long>(info.st_size);
    return stream;
}

std::string NonRegularKind(const std::string &path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::string();
    return KindOf(info.st_mode);
}

std::string PathOutsideRoot(const std::string &root, const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return "an absolute path";
    // By the text first: a name may climb out before any file exists.
    long depth = 0;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
        {
            if (--depth < 0)
                return "\"..\" climbs out of it";
        }
        else if (!part.empty() && part != ".")
            ++depth;
        start = end + 1;
    }
    const std::string realRoot = RealPath(root);
    const std::string real = RealPath(root + "/" + name);
    if (realRoot.empty() || real.empty())
        return std::string();
    if (real == realRoot || real.compare(0, realRoot.size() + 1, realRoot + "/") == 0)
        return std::string();
    return "a symbolic link leads out of it";
}

bool ReadRegularFile(const std::string &path, std::string &bytes, size_t limit, std::string &problem)
{
    long long size = 0;
    std::FILE *file = OpenRegularFile(path, problem, &size);
    if (!file)
    {
        if (problem.empty())
            problem = std::strerror(ENOENT);
        return false;
    }
    if (size < 0 || static_cast<unsigned long long>(size) > limit)
    {
        problem = "is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " read at most";
        std::fclose(file);
        return false;
    }
    // A file that grows while read is read as large as it was when opened.
    bytes.resize(static_cast<size_t>(size));
    const size_t read = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    bytes.resize(read);
    if (failed)
    {
        problem = std::strerror(error);
        return false;
    }
    return true;
}

} // namespace morv
