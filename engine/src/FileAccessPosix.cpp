/*
 * Reads and writes files on POSIX while refusing anything that is not a regular file. Reading
 * opens the path once, checks the type of the opened descriptor, and reads no more than a limit.
 * ReadFileBelow first rejects names that climb out of a root, either by their text or, once
 * resolved, through a symbolic link. Writing goes through a scratch file beside the destination,
 * named from ScratchPrefix: it is filled, flushed to disk and renamed over the destination with
 * the destination's permissions, and it is unlinked on any failure. RemoveStaleScratchFiles
 * deletes scratch files with that prefix that are older than a minute.
 */
#include <morv/FileAccess.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace morv
{

namespace
{

// Callers test for regular files and symbolic links themselves, so any type not listed here, a
// regular file included, gives "something else".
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

// The scratch names beside path start with this: ".#" marks an editor's
// scratch file. directory receives path's directory with its "/" (or empty).
std::string ScratchPrefix(const std::string &path, std::string &directory)
{
    // For example, "/tmp/a.cfg" gives the directory "/tmp/" and the prefix ".#a.cfg.", while
    // "a.cfg" gives an empty directory and the same prefix.
    const size_t slash = path.rfind('/');
    directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return ".#" + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}

// The process's file mode creation mask; reading it means setting it, so it is set back at once.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The sentence that refuses to write at path, or empty when it may be written.
std::string RefusedDestination(const std::string &path)
{
    // A path that lstat cannot read, such as one that does not exist yet, gives an empty kind and
    // so may be written.
    const std::string kind = UnwritableKind(path);
    return kind.empty() ? std::string()
                        : path + " is " + kind + ", not a regular file; nothing is written in its place";
}

std::string RealPath(const std::string &path)
{
    // With a null buffer, realpath allocates its result, which std::free releases; a path that
    // cannot be resolved gives an empty string.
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
    // A missing file, or a missing directory on the way to it, leaves problem empty so that
    // callers can tell absence apart from other errors.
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
    // The size is the one fstat saw when the file was opened.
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
    // Using "<=" visits the part after the last "/" too, even an empty one. For example,
    // "a/../../b" takes the depth to 1, then 0, and is refused at the second ".." when it would
    // reach -1.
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
    // When either path cannot be resolved, as for a file not yet created, the text check above
    // decides alone.
    const std::string realRoot = RealPath(root);
    const std::string real = RealPath(root + "/" + name);
    if (realRoot.empty() || real.empty())
        return std::string();
    // Comparing with a trailing "/" keeps a sibling such as "/data2" from passing as below
    // "/data".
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
        // OpenRegularFile leaves problem empty only when the file is absent, so that case is
        // reported with the ENOENT message.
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
    // A file that shrank since it was opened yields fewer bytes, and the resize below keeps only
    // those.
    const size_t read = bytes.empty() ? 0 : std::fread(&bytes[0], 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    // errno is saved before fclose, which may change it.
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

bool ReadFileBelow(const std::string &root, const std::string &name, std::string &bytes, size_t limit,
                   std::string &problem)
{
    const std::string outside = PathOutsideRoot(root, name);
    if (!outside.empty())
    {
        problem = "leads outside " + root + " (" + outside + ")";
        return false;
    }
    return ReadRegularFile(root + "/" + name, bytes, limit, problem);
}

std::string UnwritableKind(const std::string &path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return std::string();
    return S_ISLNK(info.st_mode) ? "a symbolic link" : KindOf(info.st_mode);
}

std::string CreateScratchFile(const std::string &path, std::string &problem)
{
    std::string directory;
    const std::string prefix = ScratchPrefix(path, directory);
    std::string scratch = directory + prefix + "XXXXXX";
    // mkostemp replaces the six X characters with a unique name and creates the file. The
    // descriptor is closed here, and callers reopen the file by its name.
    const int fd = mkostemp(scratch.data(), O_CLOEXEC);
    if (fd < 0)
    {
        problem = "cannot write beside " + path + ": " + std::strerror(errno);
        return std::string();
    }
    close(fd);
    return scratch;
}

std::string CreateScratchDirectory(const std::string &path, std::string &problem)
{
    std::string directory;
    const std::string prefix = ScratchPrefix(path, directory);
    std::string scratch = directory + prefix + "XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr)
    {
        problem = "cannot write beside " + path + ": " + std::strerror(errno);
        return std::string();
    }
    // mkdtemp keeps it private; the directory it becomes is not.
    chmod(scratch.c_str(), 0777 & ~CurrentUmask());
    return scratch;
}

bool RenameScratchFile(const std::string &scratch, const std::string &path, std::string &problem)
{
    problem = RefusedDestination(path);
    // mkstemp keeps the scratch file private: it takes the permissions of the
    // file it replaces, or those of a file created anew.
    struct stat info;
    // stat follows links, and only the permission bits are kept. A new destination gets 0666 less
    // the umask, the same as a plain create.
    const mode_t mode = stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (problem.empty() && chmod(scratch.c_str(), mode) != 0)
        problem = "cannot keep the permissions of " + path + ": " + std::strerror(errno);
    if (problem.empty() && std::rename(scratch.c_str(), path.c_str()) != 0)
        problem = "cannot replace " + path + ": " + std::strerror(errno);
    if (problem.empty())
        return true;
    // On any failure, including a refused destination, the scratch file is removed so that no
    // scratch name is left behind.
    unlink(scratch.c_str());
    return false;
}

bool ReplaceFileAtomically(const std::string &path, const std::string &bytes, std::string &problem)
{
    problem = RefusedDestination(path);
    if (!problem.empty())
        return false;
    const std::string scratch = CreateScratchFile(path, problem);
    if (scratch.empty())
        return false;
    // O_NOFOLLOW makes the open fail if the scratch name has been replaced by a symbolic link
    // since it was created.
    const int fd = open(scratch.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    auto fail = [&](const char *what) {
        problem = std::string(what) + " " + path + ": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        unlink(scratch.c_str());
        return false;
    };
    if (fd < 0)
        return fail("cannot write");
    size_t written = 0;
    // write may take only part of the buffer, so the loop continues from where it stopped; a call
    // interrupted by a signal is retried.
    while (written < bytes.size())
    {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A full disk may take no byte and say nothing.
        if (n == 0)
            errno = ENOSPC;
        if (n <= 0)
            return fail("cannot write");
        written += static_cast<size_t>(n);
    }
    // The data reaches the disk before the rename, so the destination never names a file whose
    // content is still unwritten.
    if (fsync(fd) != 0)
        return fail("cannot flush");
    // An error reported by close also fails the write. The fail lambda is not used here because it
    // would close the descriptor a second time.
    if (close(fd) != 0)
    {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        unlink(scratch.c_str());
        return false;
    }
    return RenameScratchFile(scratch, path, problem);
}

void RemoveStaleScratchFiles(const std::string &path)
{
    std::string directory;
    const std::string prefix = ScratchPrefix(path, directory);
    std::error_code error;
    const auto now = std::filesystem::file_time_type::clock::now();
    // With an error code given, a directory that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto &entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error))
    {
        const std::string name = entry.path().filename().string();
        // mkstemp's six letters follow the prefix.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0 ||
            !entry.is_regular_file(error))
            continue;
        const auto written = entry.last_write_time(error);
        // Only files untouched for over a minute are removed, so a scratch file that another write
        // is still filling is normally left alone.
        if (!error && now - written > std::chrono::minutes(1))
            std::filesystem::remove(entry.path(), error);
    }
}

} // namespace morv
