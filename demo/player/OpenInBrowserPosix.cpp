#include "OpenInBrowser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace kelvane
{

bool OpenInBrowser(const std::string &address, std::string &error, std::function<void(const std::string &)> failed)
{
    // A desktop session names itself; a bare X server (Xvfb, a test) has no browser to open.
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    const char *session = std::getenv("DESKTOP_SESSION");
    if ((desktop == nullptr || *desktop == '\0') && (session == nullptr || *session == '\0'))
    {
        error = "no desktop session";
        return false;
    }
    // The address is one argument of its own: no shell reads it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const char *argv[] = {"xdg-open", address.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
    {
        error = std::string("cannot start xdg-open: ") + std::strerror(spawned);
        return false;
    }
    // Without a browser running, xdg-open may stay until the one it starts
    // is closed: its status is awaited beside the player, not by it.
    std::thread([pid, failed] {
        int status = 0;
        if (waitpid(pid, &status, 0) == pid && (!WIFEXITED(status) || WEXITSTATUS(status) != 0))
            failed("xdg-open could not open a browser");
    }).detach();
    return true;
}

} // namespace kelvane
