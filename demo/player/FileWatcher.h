#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kelvane
{

// Tells which files below a directory changed, without blocking. The
// operating system's piece lives in a file of its own (FileWatcherInotify.cpp).
class FileWatcher
{
public:
    // One change: a file written and closed, created, moved in or out, or
    // deleted; or a directory that came or went (then the whole tree is
    // watched anew).
    struct Change
    {
        // Relative to the watched directory: "data/shaders/overlay_ps.glsl".
        std::string path;
        // The file was written but is still open: more writes may follow.
        bool stillOpen = false;
    };

    // The watcher of this system; null when it cannot watch at all.
    static std::unique_ptr<FileWatcher> Create();
    virtual ~FileWatcher() = default;

    // The most directories watched: a tree larger than this (20,000
    // directories of generated files) is watched in part, the top levels first.
    static constexpr size_t kMaxDirectories = 1000;

    // Watches directory and every directory below it (linked directories
    // too), down to a few levels and up to kMaxDirectories. False, with the
    // reason in error, when the directory itself cannot be watched.
    virtual bool Watch(const std::string &directory, std::string &error) = 0;
    // Watches one more directory, not those below it: the home of a file
    // outside the watched tree. Its changes are named directory + "/" + the
    // file's name. False, with the reason in error, when it cannot be watched.
    virtual bool WatchDirectory(const std::string &directory, std::string &error) = 0;
    // Every change since the last call, in the order they happened; empty
    // when there is none.
    virtual std::vector<Change> Poll() = 0;
    // What could not be watched since the last call, one phrase each
    // ("data/images: Permission denied", "more than 1000 directories ...").
    virtual std::vector<std::string> TakeProblems() = 0;
};

} // namespace kelvane
