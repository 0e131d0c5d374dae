#include "ProcessPipe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvane
{

namespace
{

// What is kept of a child's output.
constexpr size_t kKeptOutput = 64 * 1024;

std::vector<char *> ArgumentVector(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Reads what is left of fd from its start, up to the kept size.
std::string ReadBack(int fd)
{
    std::string text;
    if (lseek(fd, 0, SEEK_SET) != 0)
        return text;
    char buffer[4096];
    ssize_t got;
    while (text.size() < kKeptOutput && ((got = read(fd, buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR)))
        if (got > 0)
            text.append(buffer, std::min(static_cast<size_t>(got), kKeptOutput - text.size()));
    return text;
}

} // namespace

ProcessPipe::ProcessPipe() : input_(-1), pid_(-1), errorFile_(-1) {}

ProcessPipe::~ProcessPipe()
{
    Finish();
}

std::string ProcessPipe::Find(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char *path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size())
    {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry would be the working directory, which
        // is the show's: a program there is none of the player's.
        if (directory.empty() || directory.front() != '/')
            continue;
        const std::string candidate = directory + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

bool ProcessPipe::InPath(const std::string &program)
{
    return !Find(program).empty();
}

bool ProcessPipe::Start(const std::vector<std::string> &arguments, std::string &error, bool keepErrors)
{
    if (arguments.empty())
    {
        error = "no program given";
        return false;
    }
    // A child that stops reading must give a write error, not kill us.
    std::signal(SIGPIPE, SIG_IGN);

    // Close-on-exec: our end must not leak into children started later, or
    // this child would never see the end of its input.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    errors_.clear();
    if (keepErrors)
    {
        // An unnamed file rather than a pipe: nobody has to read it while the child runs.
        const char *directory = std::getenv("TMPDIR");
        std::string name = std::string(directory && *directory ? directory : "/tmp") + "/kelvane-errors-XXXXXX";
        errorFile_ = mkostemp(name.data(), O_CLOEXEC);
        if (errorFile_ < 0)
        {
            error = "cannot make a file for its messages: " + std::string(std::strerror(errno));
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        unlink(name.c_str());
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    if (errorFile_ >= 0)
        posix_spawn_file_actions_adddup2(&actions, errorFile_, STDERR_FILENO);
    // A group of its own: Ctrl+C in a terminal stops us, and we then end the
    // child's input so that it finishes its file, instead of it dying mid-write.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char *> argv = ArgumentVector(arguments);
    const std::string program = Find(arguments[0]);

    pid_t pid = -1;
    const int result =
        program.empty() ? ENOENT : posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (result != 0)
    {
        close(fds[1]);
        if (errorFile_ >= 0)
            close(errorFile_);
        errorFile_ = -1;
        error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        return false;
    }
    input_ = fds[1];
    pid_ = pid;
    // A larger pipe takes a block of rows per write instead of 64 KiB.
    fcntl(input_, F_SETPIPE_SZ, 1 << 20);
    return true;
}

bool ProcessPipe::Write(const void *data, size_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0 && input_ >= 0)
    {
        const ssize_t written = write(input_, bytes, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return input_ >= 0;
}

ProcessPipe::Status ProcessPipe::Finish(const std::function<bool()> &stop)
{
    Status result;
    if (input_ >= 0)
    {
        close(input_);
        input_ = -1;
    }
    if (pid_ < 0)
        return result;
    int status = 0;
    bool asked = false;
    for (;;)
    {
        // Without a question to ask, one blocking wait; else a look every 20 ms.
        const pid_t ended = waitpid(pid_, &status, stop ? WNOHANG : 0);
        if (ended == pid_ || (ended < 0 && errno != EINTR))
            break;
        if (ended == 0)
        {
            if (!asked && stop())
            {
                kill(pid_, SIGTERM);
                asked = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    pid_ = -1;
    if (WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    if (errorFile_ >= 0)
    {
        errors_ = ReadBack(errorFile_);
        close(errorFile_);
        errorFile_ = -1;
    }
    return result;
}

bool ProcessPipe::Run(const std::vector<std::string> &arguments, std::string &output, std::string &error)
{
    output.clear();
    int fds[2];
    if (arguments.empty() || pipe2(fds, O_CLOEXEC) != 0)
    {
        error = arguments.empty() ? "no program given" : std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv = ArgumentVector(arguments);
    const std::string program = Find(arguments[0]);
    pid_t pid = -1;
    const int started =
        program.empty() ? ENOENT : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (started != 0)
    {
        close(fds[0]);
        error = "cannot start " + arguments[0] + ": " + std::strerror(started);
        return false;
    }
    // Read to the end, so that the child never waits on a full pipe.
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof(buffer))) > 0 || (got < 0 && errno == EINTR))
        if (got > 0 && output.size() < kKeptOutput)
            output.append(buffer, std::min(static_cast<size_t>(got), kKeptOutput - output.size()));
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    error = arguments[0] + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                              : " was killed by signal " + std::to_string(WTERMSIG(status)));
    return false;
}

} // namespace kelvane
