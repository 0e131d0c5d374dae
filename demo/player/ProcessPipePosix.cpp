#include "ProcessPipe.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

ProcessPipe::ProcessPipe() : input_(-1), pid_(-1) {}

ProcessPipe::~ProcessPipe()
{
    Finish();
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

    int fds[2];
    if (pipe(fds) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);

    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (result != 0)
    {
        close(fds[1]);
        error = "cannot start " + arguments[0] + ": " + std::strerror(result);
        return false;
    }
    input_ = fds[1];
    pid_ = pid;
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

int ProcessPipe::Finish()
{
    if (input_ >= 0)
    {
        close(input_);
        input_ = -1;
    }
    if (pid_ < 0)
        return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
