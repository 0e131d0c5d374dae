#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kelvane
{

// A child process started from an argument list (no shell, so no argument is
// ever interpreted as a command) whose standard input is written by us.
class ProcessPipe
{
public:
    ProcessPipe();
    ~ProcessPipe();
    ProcessPipe(const ProcessPipe &) = delete;
    ProcessPipe &operator=(const ProcessPipe &) = delete;

    // How the child ended: its exit code, or the signal that killed it.
    struct Status
    {
        int code = -1;
        int signal = 0;
    };

    // Whether the program can be found in PATH (as Start would look it up).
    static bool InPath(const std::string &program);

    // Starts the program (looked up in PATH) with the arguments; false with a
    // reason in error when it cannot be started.
    bool Start(const std::vector<std::string> &arguments, std::string &error);
    // Writes all bytes to the child's standard input; false once the child
    // has stopped reading.
    bool Write(const void *data, size_t size);
    // Closes the child's input and waits for it; code -1 when it was never started.
    Status Finish();

private:
    int input_;
    int pid_;
};

} // namespace kelvane
