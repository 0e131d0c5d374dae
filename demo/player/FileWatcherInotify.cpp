// The file watcher on Linux: inotify, read without blocking once a frame.
#include "FileWatcher.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane
{

namespace
{

// Deep enough for data/images/GROUP/; a link loop cannot run away.
constexpr int kMaxDepth = 6;
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                 IN_DELETE_SELF | IN_MOVE_SELF;

class InotifyWatcher : public FileWatcher
{
public:
    InotifyWatcher() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~InotifyWatcher() override
    {
        if (fd_ >= 0)
            close(fd_);
    }
    InotifyWatcher(const InotifyWatcher &) = delete;
    InotifyWatcher &operator=(const InotifyWatcher &) = delete;

    bool Valid() const { return fd_ >= 0; }

    bool Watch(const std::string &directory, std::string &error) override
    {
        root_ = directory;
        return AddTree(std::string(), 0, error);
    }

    std::vector<Change> Poll() override
    {
        std::vector<Change> changes;
        bool rewatch = false;
        alignas(inotify_event) char buffer[16384];
        for (;;)
        {
            const ssize_t got = read(fd_, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;)
            {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW)
                {
                    // Too much at once to tell apart: everything may have changed.
                    changes.push_back(Change{".", false});
                    rewatch = true;
                    continue;
                }
                auto found = directories_.find(event->wd);
                if (found == directories_.end())
                    continue;
                const std::string &directory = found->second;
                if (event->mask & IN_IGNORED)
                {
                    directories_.erase(found);
                    continue;
                }
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                {
                    changes.push_back(Change{directory.empty() ? "." : directory, false});
                    rewatch = true;
                    continue;
                }
                const std::string name = event->len > 0 ? std::string(event->name) : std::string();
                const std::string path = directory.empty() ? name : directory + "/" + name;
                if (event->mask & IN_ISDIR)
                {
                    // A directory came, went or was replaced: watch the tree anew.
                    if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO))
                    {
                        changes.push_back(Change{path, false});
                        rewatch = true;
                    }
                    continue;
                }
                changes.push_back(Change{path, (event->mask & IN_MODIFY) != 0});
            }
        }
        if (rewatch)
            Rewatch();
        return changes;
    }

private:
    bool AddTree(const std::string &relative, int depth, std::string &error)
    {
        const std::string path = relative.empty() ? root_ : root_ + "/" + relative;
        const int wd = inotify_add_watch(fd_, path.c_str(), kFileEvents | IN_ONLYDIR);
        if (wd < 0)
        {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        directories_[wd] = relative;
        if (depth >= kMaxDepth)
            return true;
        DIR *listing = opendir(path.c_str());
        if (listing == nullptr)
            return true;
        while (dirent *entry = readdir(listing))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "plugins")
                continue;
            struct stat info;
            const std::string child = relative.empty() ? name : relative + "/" + name;
            if (lstat((root_ + "/" + child).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            {
                std::string ignored;
                // A subdirectory that cannot be watched leaves the rest watched.
                AddTree(child, depth + 1, ignored);
            }
        }
        closedir(listing);
        return true;
    }

    void Rewatch()
    {
        for (const auto &entry : directories_)
            inotify_rm_watch(fd_, entry.first);
        directories_.clear();
        std::string error;
        AddTree(std::string(), 0, error);
    }

    int fd_;
    std::string root_;
    std::map<int, std::string> directories_;
};

} // namespace

std::unique_ptr<FileWatcher> FileWatcher::Create()
{
    auto watcher = std::make_unique<InotifyWatcher>();
    if (!watcher->Valid())
        return nullptr;
    return watcher;
}

} // namespace kelvane
