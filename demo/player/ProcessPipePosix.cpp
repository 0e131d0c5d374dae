#include "ProcessPipe.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kelvane
{

ProcessPipe::ProcessPipe() : input_(-1), pid_(-1) {}

ProcessPipe::~ProcessPipe()
{
    Finish();
}

bool ProcessPipe::InPath(const std::string &program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char *path = std::getenv("PATH");
    std::string directories = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= directories.size())
    {
        size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string directory = end > start ? directories.substr(start, end - start) : ".";
        const std::string candidate = directory + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool ProcessPipe::Start(const std::vector<std::string> &arguments, std::string &error)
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    // A group of its own: Ctrl+C in a terminal stops us, and we then end the
    // child's input so that it finishes its file, instead of it dying mid-write.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(fds[0]);
    if (result != 0)
    {
        close(fds[1]);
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

ProcessPipe::Status ProcessPipe::Finish()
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
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    {
    }
    pid_ = -1;
    if (WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace kelvane
