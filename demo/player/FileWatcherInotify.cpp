// The file watcher on Linux: inotify, read without blocking once a frame.
#include "FileWatcher.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvane
{

namespace
{

// Deep enough for data/images/GROUP/.
constexpr int kMaxDepth = 6;
constexpr uint32_t kFileEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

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
        const int wd = inotify_add_watch(fd_, root_.c_str(), kFileEvents | IN_ONLYDIR);
        if (wd < 0)
        {
            error = root_ + ": " + std::strerror(errno);
            return false;
        }
        AddTree();
        return true;
    }

    bool WatchDirectory(const std::string &directory, std::string &error) override
    {
        const int wd = inotify_add_watch(fd_, directory.c_str(), kFileEvents | IN_ONLYDIR);
        if (wd < 0)
        {
            error = directory + ": " + std::strerror(errno);
            return false;
        }
        extra_[directory] = wd;
        directories_[wd] = Watched{directory, true};
        return true;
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
                const std::string directory = found->second.path;
                const bool alone = found->second.alone;
                if (event->mask & IN_IGNORED)
                {
                    directories_.erase(found);
                    continue;
                }
                if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF))
                {
                    changes.push_back(Change{directory.empty() ? "." : directory, false});
                    rewatch = rewatch || !alone;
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
                        rewatch = rewatch || !alone;
                    }
                    continue;
                }
                // A link to a directory that came (data/ linked to the show's files elsewhere) is a directory too.
                if (!alone && (event->mask & (IN_CREATE | IN_MOVED_TO)) && LinksToDirectory(path))
                    rewatch = true;
                changes.push_back(Change{path, (event->mask & IN_MODIFY) != 0});
            }
        }
        if (rewatch)
            Rewatch();
        return changes;
    }

    std::vector<std::string> TakeProblems() override
    {
        std::vector<std::string> taken;
        taken.swap(problems_);
        return taken;
    }

private:
    struct Watched
    {
        // Relative to the root ("" for the root itself), or the extra directory as given.
        std::string path;
        // An extra directory, watched without those below it.
        bool alone = false;
    };

    // Watches the tree below the root breadth first, the top levels before
    // the deep ones, up to kMaxDirectories; linked directories are followed
    // once each.
    void AddTree()
    {
        std::set<std::pair<dev_t, ino_t>> seen;
        std::deque<std::pair<std::string, int>> pending{{std::string(), 0}};
        size_t watched = 0;
        bool cut = false;
        std::vector<std::string> problems;
        while (!pending.empty())
        {
            const auto [relative, depth] = pending.front();
            pending.pop_front();
            const std::string path = relative.empty() ? root_ : root_ + "/" + relative;
            struct stat info;
            if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                !seen.insert({info.st_dev, info.st_ino}).second)
                continue;
            if (watched == kMaxDirectories)
            {
                cut = true;
                break;
            }
            const int wd = inotify_add_watch(fd_, path.c_str(), kFileEvents | IN_ONLYDIR);
            if (wd < 0)
            {
                problems.push_back((relative.empty() ? root_ : relative) + ": " + std::strerror(errno));
                continue;
            }
            directories_[wd] = Watched{relative, false};
            ++watched;
            if (depth >= kMaxDepth)
                continue;
            DIR *listing = opendir(path.c_str());
            if (listing == nullptr)
                continue;
            while (dirent *entry = readdir(listing))
            {
                const std::string name = entry->d_name;
                if (name == "." || name == ".." || name == "plugins")
                    continue;
                // Only directories (or links to them) are looked at; d_type spares a stat of each file.
                if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                    continue;
                if (pending.size() + watched > kMaxDirectories)
                {
                    cut = true;
                    break;
                }
                pending.emplace_back(relative.empty() ? name : relative + "/" + name, depth + 1);
            }
            closedir(listing);
        }
        if (cut)
            problems.push_back("more than " + std::to_string(kMaxDirectories) + " directories below " + root_ +
                               ": only the first " + std::to_string(kMaxDirectories) +
                               " are watched, the top levels first");
        // Said once, not again at each new look at the same tree.
        if (problems != told_)
            problems_.insert(problems_.end(), problems.begin(), problems.end());
        told_ = problems;
    }

    bool LinksToDirectory(const std::string &relative) const
    {
        const std::string path = root_ + "/" + relative;
        struct stat info;
        return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && stat(path.c_str(), &info) == 0 &&
               S_ISDIR(info.st_mode);
    }

    // Every watch of the tree is taken away and the tree watched anew: a
    // directory moved away must not go on reporting under its old name.
    void Rewatch()
    {
        for (auto entry = directories_.begin(); entry != directories_.end();)
        {
            if (entry->second.alone)
            {
                ++entry;
                continue;
            }
            inotify_rm_watch(fd_, entry->first);
            entry = directories_.erase(entry);
        }
        AddTree();
        // A watch shared with the tree went with it.
        for (const auto &[directory, wd] : extra_)
        {
            const int again = inotify_add_watch(fd_, directory.c_str(), kFileEvents | IN_ONLYDIR);
            if (again >= 0 && directories_.count(again) == 0)
                directories_[again] = Watched{directory, true};
        }
    }

    int fd_;
    std::string root_;
    std::map<int, Watched> directories_;
    std::map<std::string, int> extra_;
    std::vector<std::string> problems_;
    std::vector<std::string> told_;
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
