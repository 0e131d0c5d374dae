/*
 * Decides, before a capture starts, whether its output may be written. Paths are turned into
 * canonical form with realpath and compared against the resolved input directories and files of a
 * CaptureFileRules, so another spelling or a symbolic link cannot reach a protected file.
 * RunDirectoryRules builds the rules from the working directory. CheckCaptureFile vets a single
 * output file, and PrepareCaptureDirectory vets and creates a directory for numbered frames. Each
 * check returns false at the first problem it finds and puts a one-line message in error.
 */
#include "CaptureFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <morv/FileAccess.h>

namespace kelvane
{

namespace
{

// The canonical path of an existing file or directory; empty when there is none.
std::string Resolve(const std::string &path)
{
    // realpath fails for a path that does not exist, so only existing files and directories
    // resolve.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::string();
    return resolved;
}

// The text before the last slash: "a/b" gives "a", "/x" gives "/", "x" gives "." and "a/b/" gives
// "a/b".
std::string Parent(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The text after the last slash, which is empty for a path ending in "/".
std::string Leaf(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The character after the prefix must be a slash, so "/srv/data" contains "/srv/data/x" but not
// "/srv/database". An empty directory, from an input that did not resolve, contains nothing.
bool Within(const std::string &path, const std::string &directory)
{
    return !directory.empty() &&
           (path == directory || (path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
                                  path[directory.size()] == '/'));
}

// Where writing path would land: the file itself (symbolic links followed)
// when it exists, else its resolved directory and its name.
std::string Destination(const std::string &path)
{
    const std::string existing = Resolve(path);
    if (!existing.empty())
        return existing;
    // A missing file resolves through its parent. When the parent is missing too the result is
    // empty, and an empty result matches no input.
    const std::string directory = Resolve(Parent(path));
    return directory.empty() ? std::string() : directory + "/" + Leaf(path);
}

// Names the input that destination would replace; empty when none.
std::string ProtectedInput(const std::string &destination, const CaptureFileRules &rules)
{
    // Inputs are resolved on each call, relative to the directory current at that moment, and an
    // input that does not exist protects nothing. The name returned is the input as the rules
    // spell it, for the message.
    for (const std::string &directory : rules.inputDirectories)
    {
        const std::string resolved = Resolve(directory);
        if (Within(destination, resolved))
            return directory;
    }
    for (const std::string &file : rules.inputFiles)
    {
        const std::string resolved = Resolve(file);
        if (!resolved.empty() && resolved == destination)
            return file;
    }
    return std::string();
}

} // namespace

CaptureFileRules RunDirectoryRules(bool overwrite)
{
    CaptureFileRules rules;
    rules.overwrite = overwrite;
    // Relative names, so they are resolved against whatever directory is current when a check
    // runs.
    rules.inputDirectories = {"./data", "./plugins", "./lib"};
    // The running program's own file, through the Linux /proc link. It is left out when that link
    // cannot be read.
    const std::string self = Resolve("/proc/self/exe");
    if (!self.empty())
        rules.inputFiles.push_back(self);
    // Sync track files lie in the run directory itself.
    if (DIR *directory = opendir("."))
    {
        while (const dirent *entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            // Names that begin with this twelve-character prefix are protected; shorter names
            // simply fail the comparison.
            if (name.compare(0, 12, ".-2Fsync-2F_") == 0)
                rules.inputFiles.push_back("./" + name);
        }
        closedir(directory);
    }
    return rules;
}

bool CheckCaptureFile(const std::string &path, const CaptureFileRules &rules, std::string &error)
{
    const std::string quoted = "\"" + path + "\"";
    const std::string parent = Parent(path);
    struct stat info;
    // The parent is checked first, so the checks below can assume a directory that exists and is
    // writable.
    if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = "cannot capture to " + quoted + ": the directory \"" + parent + "\" does not exist";
        return false;
    }
    if (access(parent.c_str(), W_OK) != 0)
    {
        error = "cannot capture to " + quoted + ": the directory \"" + parent + "\" is not writable";
        return false;
    }
    // Protected inputs are checked before anything about an existing file, so a file the show
    // reads is refused even with overwrite.
    const std::string destination = Destination(path);
    const std::string input = ProtectedInput(destination, rules);
    if (!input.empty())
    {
        error =
            "refusing to capture to " + quoted + ": it is " +
            (input == destination || Resolve(input) == destination ? "a file the show reads (\"" + input + "\")"
                                                                   : "inside \"" + input + "\", which the show reads");
        return false;
    }
    // The capture is written beside its name and renamed over it: a link
    // there would be replaced, not followed, which is not what its maker meant.
    const std::string kind = morv::UnwritableKind(path);
    // A directory passes here and is reported by the stat check below, with the hint about the "/"
    // form; any other non-empty kind is refused.
    if (!kind.empty() && kind != "a directory")
    {
        error = "refusing to capture to " + quoted + ": it is " + kind +
                ", not a regular file; remove it or choose another name";
        return false;
    }
    // A path that does not exist yet passes; an existing one needs both overwrite and write
    // permission.
    if (stat(path.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
        {
            error = "cannot capture to " + quoted + ": it is a directory (add \"/\" for PNG frames in it)";
            return false;
        }
        if (!rules.overwrite)
        {
            error = quoted + " already exists; give --overwrite (-y) to replace it";
            return false;
        }
        if (access(path.c_str(), W_OK) != 0)
        {
            error = "cannot capture to " + quoted + ": it is not writable";
            return false;
        }
    }
    return true;
}

bool PrepareCaptureDirectory(const std::string &path, const CaptureFileRules &rules, std::string &error)
{
    const std::string quoted = "\"" + path + "\"";
    // The frames' future home must not lie among the show's files, whatever
    // parts of it exist yet.
    std::string existing = path;
    // Walks up to the nearest ancestor that exists. With none of it present, "out/a/b/" becomes
    // "out/a", then "out", then ".". The trailing slash is dropped first because Parent of
    // "out/a/b/" would give "out/a/b".
    while (!existing.empty() && existing != "/" && Resolve(existing).empty())
        existing = Parent(existing.back() == '/' ? existing.substr(0, existing.size() - 1) : existing);
    const std::string resolved = Resolve(existing.empty() ? "." : existing);
    // Only the input directories are compared, and only against that nearest existing ancestor,
    // which contains every part still to be created.
    for (const std::string &directory : rules.inputDirectories)
    {
        const std::string input = Resolve(directory);
        if (Within(resolved, input))
        {
            error = "refusing to capture to " + quoted + ": it is inside \"" + directory + "\", which the show reads";
            return false;
        }
    }
    std::string partial;
    for (size_t i = 0; i < path.size(); ++i)
    {
        partial += path[i];
        // Creates each prefix that ends in "/" in turn, so "out/frames/" makes "out/" and then
        // "out/frames/". A lone leading "/" is skipped and parts that already exist (EEXIST) are
        // passed over. The last part is created only because the path ends in "/". The mode 0777
        // is reduced by the process umask.
        if (path[i] == '/' && partial.size() > 1 && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
        {
            error = "cannot create \"" + partial + "\": " + std::strerror(errno);
            return false;
        }
    }
    struct stat info;
    // EEXIST is also reported when a regular file holds the name, so the directory is confirmed
    // here.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        error = "cannot capture to " + quoted + ": not a directory";
        return false;
    }
    if (access(path.c_str(), W_OK) != 0)
    {
        error = "cannot capture to " + quoted + ": the directory is not writable";
        return false;
    }
    // ffmpeg writes each frame in its place: a link among them would lead it elsewhere.
    if (DIR *directory = opendir(path.c_str()))
    {
        bool earlier = false;
        std::string unwritable;
        while (const dirent *entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            // Matches "frame_X.png" where X has at least one character; "frame_.png" has ten
            // characters and is skipped. The name is appended directly because path ends in "/".
            if (name.compare(0, 6, "frame_") != 0 || name.size() <= 10 || name.compare(name.size() - 4, 4, ".png") != 0)
                continue;
            earlier = true;
            const std::string kind = morv::UnwritableKind(path + name);
            // Only the first frame of an unwritable kind is named in the message.
            if (unwritable.empty() && !kind.empty())
                unwritable = "\"" + path + name + "\" is " + kind;
        }
        closedir(directory);
        // An unwritable frame is refused even with overwrite, ahead of the check for earlier
        // frames.
        if (!unwritable.empty())
        {
            error = "refusing to capture to " + quoted + ": " + unwritable + ", not a regular file; remove it";
            return false;
        }
        if (earlier && !rules.overwrite)
        {
            error = quoted + " already holds frames (frame_*.png); give --overwrite (-y) to replace them";
            return false;
        }
    }
    // This point is also reached when the directory could not be opened for the scan.
    return true;
}

} // namespace kelvane
