#pragma once

#include "ChangeBatch.h"
#include "FileWatcher.h"

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace morv
{
namespace audio
{
class IAudioStream;
}
} // namespace morv

namespace kelvane
{

class Presentation;
struct TrackSource;

// Live reload: watches the run directory (the working directory) and, once
// a burst of changes is over, builds the show anew from its files: the demo
// description (tempo), the assets, scenes and triggers files, shaders, sprite
// images, the track files or the tracks' text form. When something changed
// fails to load or compile, or a file the show now names is missing or
// broken, the show in use stays and each fault is named in one line on
// standard error. What the new show's build finds (tracks nothing binds,
// triggers aiming at nothing) is kept for the overlay as well.
class LiveReload
{
public:
    // The text form of the tracks when the show uses it (kept, not owned;
    // it keeps its last good tracks when an edit fails to compile).
    // configure is applied to each new presentation before it is built.
    LiveReload(TrackSource *trackSource, std::function<void(Presentation &)> configure);
    // Releases a presentation of its own that is still in use: call it while
    // the engine still runs.
    ~LiveReload();
    LiveReload(const LiveReload &) = delete;
    LiveReload &operator=(const LiveReload &) = delete;

    // Starts watching; false, with one line on standard error, when it cannot.
    // findings: what was logged when the show in use was built, for Errors().
    bool Start(std::vector<std::string> findings = {});

    // The tracks' text form from now on, for a run that had none (not owned).
    void UseTrackSource(TrackSource *trackSource) { trackSource_ = trackSource; }

    // Takes a file as changed now, as if the watcher had seen it: it is read
    // anew with the next batch (the tracks' text a run has just taken up).
    void Touch(const std::string &path, double now);

    // Once a frame, with the show in use. Returns the show to use from now
    // on: the same one, or a new one built from the changed files (the
    // previous one then released). now is any steady clock in seconds.
    Presentation *Update(Presentation *current, morv::audio::IAudioStream *clock, double now);

    // Changes have been seen that are not reloaded yet (the burst is not
    // over): Update must be called again soon.
    bool Pending() const { return batch_.Pending(); }

    // What the author must see, one line each: the faults that keep the last
    // good version in use ("data/kelvane.tracks:41: ...": those of the
    // tracks' text while it does not compile, then those of the show's files
    // and what was logged with them in the last reload that was refused),
    // then the warnings and errors logged when the show in use was built.
    // Empty once everything loads cleanly. For the author's overlay and the
    // key editor.
    const std::vector<std::string> &Errors() const { return errors_; }
    // Seconds of work of the last reload, from the batch being due to the
    // new show built (the debounce not included).
    double LastReloadSeconds() const { return lastSeconds_; }
    // From the batch being due to the first frame of the new show presented.
    double LastPictureSeconds() const { return lastPictureSeconds_; }
    // Reloads done and refused since the start.
    int Reloads() const { return reloads_; }
    int Refused() const { return refused_; }

private:
    // Builds the show anew for the changed paths; the new show, or null when it is refused.
    std::unique_ptr<Presentation> Reload(const std::vector<std::string> &paths, morv::audio::IAudioStream *clock);
    // Checks the changed and still broken files the show reads and builds the
    // new show; null, with the faults named, when one does not load.
    std::unique_ptr<Presentation> Rebuild(const std::set<std::string> &changed, const std::string &source,
                                          morv::audio::IAudioStream *clock);
    // Forgets the cached copy of a data file, keeping what the old show may still use.
    void Forget(const std::string &name);
    // Every data file name the show reads, for a change of a whole directory.
    std::set<std::string> ShowFiles();
    void Fail(const std::string &line);
    // Names the faults on standard error and what stays in use, unless the
    // same faults were named last time (told).
    static void Tell(const std::vector<std::string> &faults, std::vector<std::string> &told, const std::string &kept);
    // Names the show's faults gathered by Fail; the show in use stays.
    void Refuse();
    // Gathers the lines of Errors().
    void CollectErrors();
    // Says once what the watcher could not watch.
    void TellWatchProblems();
    // Whether a change of the path (relative to the run directory) may change the show.
    bool Relevant(const std::string &path, const std::string &source) const;

    TrackSource *trackSource_;
    std::function<void(Presentation &)> configure_;
    std::unique_ptr<FileWatcher> watcher_;
    ChangeBatch batch_;
    // A show built here, in use; the first one belongs to the caller.
    std::unique_ptr<Presentation> owned_;
    // Objects the cache no longer names that an old show may still use:
    // deleted once that show is released.
    std::vector<std::pair<std::string, void *>> retired_;
    // Data files whose new version failed: checked again on every reload
    // until they load.
    std::set<std::string> broken_;
    std::vector<std::string> trackErrors_;
    std::vector<std::string> showErrors_;
    // Logged while the last refused reload checked and loaded the files
    // (a shader's compiler lines).
    std::vector<std::string> refusedLines_;
    // Logged while the show in use was built.
    std::vector<std::string> findings_;
    // All of them, for Errors().
    std::vector<std::string> errors_;
    // The data files the show in use reads: a name new to it is checked
    // before a new show is built with it.
    std::set<std::string> used_;
    // The data files the show named when last built or refused, and those
    // changed meanwhile that it did not name (forgotten with the next batch).
    std::set<std::string> named_;
    std::set<std::string> stale_;
    // The faults last named on standard error.
    std::vector<std::string> toldTracks_;
    std::vector<std::string> toldShow_;
    double lastSeconds_ = 0.0;
    double lastPictureSeconds_ = 0.0;
    std::chrono::steady_clock::time_point reloadStart_;
    // A new show is in use whose first frame has not been timed yet.
    bool reported_ = false;
    int reloads_ = 0;
    int refused_ = 0;
};

} // namespace kelvane
