#pragma once

#include <filesystem>
#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>

// While it lives, what the code under measure writes to std::cout (the
// trigger log) goes nowhere: standard output carries the figures.
class QuietStdout
{
public:
    QuietStdout() : previous_(std::cout.rdbuf(sink_.rdbuf())) {}
    ~QuietStdout() { std::cout.rdbuf(previous_); }
    QuietStdout(const QuietStdout &) = delete;
    QuietStdout &operator=(const QuietStdout &) = delete;

private:
    std::ostringstream sink_;
    std::streambuf *previous_;
};

// While it lives, path is the working directory.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::filesystem::path &path);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    std::filesystem::path previous_;
};

// While it lives, the engine runs on ./plugins for the files, the cache and
// the loaders, with the graphics device that does nothing instead of a window.
class EngineWithoutWindow
{
public:
    EngineWithoutWindow();
    ~EngineWithoutWindow();
    EngineWithoutWindow(const EngineWithoutWindow &) = delete;
    EngineWithoutWindow &operator=(const EngineWithoutWindow &) = delete;

    // False when ./plugins holds no platform plug-in (and there is no device).
    bool Ready() const;
};

// A new empty directory "prefix-XXXXXX" in the system's temporary directory;
// empty when none can be made. The caller removes it.
std::filesystem::path MakeTemporaryDirectory(const std::string &prefix);

// text as one word of a POSIX shell command line.
std::string ShellQuoted(const std::string &text);
