#pragma once

#include <cstddef>
#include <functional>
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

    // The program's file: itself when it names a path, else the first in an
    // absolute directory of PATH; empty when there is none.
    static std::string Find(const std::string &program);
    // Whether the program can be found (as Start would look it up).
    static bool InPath(const std::string &program);

    // Starts the program (looked up in PATH) with the arguments; false with a
    // reason in error when it cannot be started. With keepErrors the child's
    // standard error is kept for ErrorOutput instead of shown.
    bool Start(const std::vector<std::string> &arguments, std::string &error, bool keepErrors = false);
    // Writes all bytes to the child's standard input; false once the child
    // has stopped reading.
    bool Write(const void *data, size_t size);
    // Closes the child's input and waits for it; code -1 when it was never
    // started. While it waits, stop is asked now and then: once it says yes,
    // the child is asked to end (SIGTERM), as a user's Ctrl+C would.
    Status Finish(const std::function<bool()> &stop = {});
    // What the child wrote on its standard error when started with
    // keepErrors, once it has finished (its first 64 KiB).
    const std::string &ErrorOutput() const { return errors_; }

    // Runs the program to its end and returns its standard output (its first
    // 64 KiB) in output; false with a reason in error when it cannot be
    // started or does not end with status 0. Its standard error is dropped.
    static bool Run(const std::vector<std::string> &arguments, std::string &output, std::string &error);

private:
    int input_;
    int pid_;
    // The child's standard error, when kept: an unnamed temporary file.
    int errorFile_;
    std::string errors_;
};

} // namespace kelvane
