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

    // Watches directory and every directory below it, down to a few levels.
    // False, with the reason in error, when the directory cannot be watched.
    virtual bool Watch(const std::string &directory, std::string &error) = 0;
    // Every change since the last call, in the order they happened; empty
    // when there is none.
    virtual std::vector<Change> Poll() = 0;
};

} // namespace kelvane
