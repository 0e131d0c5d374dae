#include "LiveReload.h"

#include "FindingsLog.h"
#include "scene/NearestName.h"
#include "PlayerLog.h"
#include "Presentation.h"
#include "ShowFiles.h"
#include "TrackSource.h"
#include "scene/DataText.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unordered_set>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>

namespace kelvane
{

namespace
{

const std::string kData = "data/";

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Files that editors write beside the one being saved.
bool IsEditorScratch(const std::string &path)
{
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.compare(0, 2, ".#") == 0 || EndsWith(name, "~") || EndsWith(name, ".swp") || EndsWith(name, ".swx") ||
           name == "4913";
}

// As the watcher names it: relative to the run directory, without "./" or "..".
std::string WithoutDotSlash(const std::string &path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

// As the loaders tell them: by the last extension.
bool IsShader(const std::string &name)
{
    return EndsWith(name, ".glsl");
}

bool IsImage(const std::string &name)
{
    return EndsWith(name, ".png");
}

// " (did you mean "data/DIR/NAME"?)" for a file of the same directory whose
// name is near the missing one's; empty when none is.
std::string NearestFile(const std::string &path)
{
    const std::filesystem::path missing(path);
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(missing.parent_path(), error), end; !error && entry != end;
         entry.increment(error))
    {
        if (entry->is_regular_file(error))
            names.push_back(entry->path().filename().string());
    }
    const std::string nearest = NearestName(missing.filename().string(), names);
    return nearest.empty() ? std::string() : " (did you mean \"" + (missing.parent_path() / nearest).string() + "\"?)";
}

void DeleteRetired(const std::string &name, void *object)
{
    if (IsShader(name))
        delete static_cast<morv::gpu::IShader *>(object);
    else if (IsImage(name))
        delete static_cast<morv::Pixmap *>(object);
}

} // namespace

LiveReload::LiveReload(TrackSource *trackSource, std::function<void(Presentation &)> configure)
    : trackSource_(trackSource), configure_(std::move(configure))
{}

LiveReload::~LiveReload()
{
    if (owned_)
    {
        owned_->ReleaseRenderer();
        owned_->Release();
    }
    // What the cache still names stays; the retired objects belonged to shows now gone.
    for (const auto &retired : retired_)
        DeleteRetired(retired.first, retired.second);
}

bool LiveReload::Start(std::vector<std::string> findings)
{
    watcher_ = FileWatcher::Create();
    std::string error;
    if (!watcher_ || !watcher_->Watch(".", error))
    {
        Log(morv::Severity::Warning) << "cannot watch the run directory for changes"
                                     << (error.empty() ? std::string() : " (" + error + ")") << "; nothing is reloaded";
        watcher_.reset();
        return false;
    }
    // Tracks whose text did not compile at the start (standard error has
    // said why) are named on the overlay too, and read again with every batch.
    if (trackSource_ != nullptr && !trackSource_->usable)
    {
        const std::string source = WithoutDotSlash(trackSource_->path);
        TrackSource compiled;
        std::vector<std::string> errors;
        if (!CompileTrackSource(source, compiled, errors))
        {
            broken_.insert(source);
            trackErrors_ = toldTracks_ = errors;
        }
    }
    // A tracks' text outside the run directory (--tracks ../show.tracks) is watched where it is.
    if (trackSource_ != nullptr)
    {
        const std::string source = WithoutDotSlash(trackSource_->path);
        if (source.compare(0, 3, "../") == 0 || source.compare(0, 1, "/") == 0)
        {
            const std::string directory = std::filesystem::path(source).parent_path().string();
            if (!watcher_->WatchDirectory(directory, error))
                Log(morv::Severity::Warning)
                    << "cannot watch " << source << " for changes (" << error << "); edits of it are not reloaded";
        }
    }
    TellWatchProblems();
    findings_ = std::move(findings);
    used_ = ShowFiles();
    named_ = used_;
    CollectErrors();
    return true;
}

void LiveReload::TellWatchProblems()
{
    for (const std::string &problem : watcher_->TakeProblems())
        Log(morv::Severity::Warning) << "cannot watch " << problem << "; edits there are not reloaded";
}

bool LiveReload::Relevant(const std::string &path, const std::string &source) const
{
    std::string trackName;
    if (path == "." || path == "data" || path == source)
        return true;
    if (path.find('/') == std::string::npos && DecodeTrackFileName(TrackStore().Base(), path, trackName))
        return true;
    if (path.compare(0, kData.size(), kData) != 0)
        return false;
    // A file the show names (or named when last looked at), or a directory holding one.
    const std::string name = path.substr(kData.size());
    if (named_.count(name) != 0 || used_.count(name) != 0 || broken_.count(name) != 0)
        return true;
    for (const std::set<std::string> *names : {&named_, &used_})
    {
        const auto after = names->lower_bound(name + "/");
        if (after != names->end() && after->compare(0, name.size() + 1, name + "/") == 0)
            return true;
    }
    return false;
}

void LiveReload::Touch(const std::string &path, double now)
{
    batch_.Add({FileWatcher::Change{WithoutDotSlash(path), false}}, now);
}

Presentation *LiveReload::Update(Presentation *current, morv::audio::IAudioStream *clock, double now)
{
    if (!watcher_)
        return current;
    // Called once a frame: the new show's first frame has been presented since the last call.
    if (reported_)
    {
        reported_ = false;
        lastPictureSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - reloadStart_).count();
        char text[160];
        std::snprintf(text, sizeof(text),
                      "reloaded in %.1f ms; the new picture was presented %.1f ms after the change was taken (%.0f ms "
                      "after the last write)",
                      lastSeconds_ * 1000.0, lastPictureSeconds_ * 1000.0, batch_.QuietSeconds() * 1000.0);
        Log(morv::Severity::Info) << text;
    }
    // Only what the show reads counts: any other file (a log being written,
    // captured frames, notes) would hold every batch open. Its cached copy,
    // if any, is forgotten with the next batch.
    std::vector<FileWatcher::Change> changes = watcher_->Poll();
    TellWatchProblems();
    const std::string source = trackSource_ ? WithoutDotSlash(trackSource_->path) : std::string();
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [&](const FileWatcher::Change &change) {
                                     if (IsEditorScratch(change.path))
                                         return true;
                                     if (Relevant(change.path, source))
                                         return false;
                                     if (change.path.compare(0, kData.size(), kData) == 0)
                                         stale_.insert(change.path.substr(kData.size()));
                                     return true;
                                 }),
                  changes.end());
    batch_.Add(changes, now);
    const std::vector<std::string> due = batch_.TakeDue(now);
    if (due.empty())
        return current;

    reloadStart_ = std::chrono::steady_clock::now();
    std::unique_ptr<Presentation> next = Reload(due, clock);
    lastSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - reloadStart_).count();
    if (!next)
        return current;

    current->ReleaseRenderer();
    current->Release();
    owned_ = std::move(next);
    for (const auto &retired : retired_)
        DeleteRetired(retired.first, retired.second);
    retired_.clear();
    reported_ = true;
    return owned_.get();
}

void LiveReload::Fail(const std::string &line)
{
    showErrors_.push_back(line);
}

void LiveReload::Tell(const std::vector<std::string> &faults, std::vector<std::string> &told, const std::string &kept)
{
    // A fault that stays through several batches (a file still being replaced) is named once.
    if (faults == told)
        return;
    told = faults;
    for (const std::string &fault : faults)
        Log(morv::Severity::Error) << fault;
    Log(morv::Severity::Info) << kept;
}

void LiveReload::Refuse()
{
    ++refused_;
    Tell(showErrors_, toldShow_, "the last good version of the show stays in use");
}

void LiveReload::CollectErrors()
{
    errors_.clear();
    std::unordered_set<std::string> seen;
    size_t more = 0;
    for (const auto *lines : {&trackErrors_, &showErrors_, &refusedLines_, &findings_})
    {
        for (const std::string &line : *lines)
        {
            if (errors_.size() == kMaxShownFindings)
                ++more;
            else if (seen.insert(line).second)
                errors_.push_back(line);
        }
    }
    CapShownFindings(errors_, more);
}

void LiveReload::Forget(const std::string &name)
{
    if (morv::Engine::gCache == nullptr)
        return;
    if (void *object = morv::Engine::gCache->Remove(name))
        retired_.emplace_back(name, object);
}

std::set<std::string> LiveReload::ShowFiles()
{
    const morv::Configuration demo(morv::Engine::gCache ? morv::Engine::gCache->LoadString("kelvane.demo")
                                                        : std::string());
    return ShowFileNames(demo);
}

std::unique_ptr<Presentation> LiveReload::Reload(const std::vector<std::string> &paths,
                                                 morv::audio::IAudioStream *clock)
{
    const std::string source = trackSource_ ? WithoutDotSlash(trackSource_->path) : std::string();
    const std::string base = TrackStore().Base();
    bool showChanged = false;
    bool tracksChanged = false;
    bool everything = false;
    std::set<std::string> changed;
    for (const std::string &path : paths)
    {
        if (IsEditorScratch(path))
            continue;
        std::string trackName;
        if (path == "." || path == "data")
            everything = true;
        else if (!source.empty() && path == source)
            tracksChanged = true;
        else if (path.compare(0, kData.size(), kData) == 0)
        {
            changed.insert(path.substr(kData.size()));
        }
        else if (path.find('/') == std::string::npos && DecodeTrackFileName(base, path, trackName))
            showChanged = showChanged || trackSource_ == nullptr;
    }
    // A directory below data/ that came or went stands for every file in it.
    const std::set<std::string> known = ShowFiles();
    for (const std::string &name : std::set<std::string>(changed))
    {
        for (const std::string &file : known)
        {
            if (file.compare(0, name.size() + 1, name + "/") == 0)
                changed.insert(file);
        }
    }
    // Files the show does not read (an editor's or sed's scratch file, notes)
    // need no new show.
    for (const std::string &name : changed)
        showChanged = showChanged || known.count(name) != 0;
    if (everything)
    {
        const std::set<std::string> &all = known;
        changed.insert(all.begin(), all.end());
        showChanged = true;
        tracksChanged = trackSource_ != nullptr;
    }

    // The tracks' text keeps its last good version by itself.
    if (trackSource_ != nullptr && (tracksChanged || broken_.count(source) != 0))
    {
        trackErrors_.clear();
        if (CompileTrackSource(source, *trackSource_, trackErrors_))
        {
            broken_.erase(source);
            toldTracks_.clear();
            showChanged = true;
        }
        else
        {
            broken_.insert(source);
            Tell(trackErrors_, toldTracks_,
                 trackSource_->usable ? "the last good tracks stay in use" : "the track files play until it compiles");
        }
    }
    std::unique_ptr<Presentation> next;
    if (showChanged)
        next = Rebuild(changed, source, clock);
    CollectErrors();
    return next;
}

std::unique_ptr<Presentation> LiveReload::Rebuild(const std::set<std::string> &changed, const std::string &source,
                                                  morv::audio::IAudioStream *clock)
{
    showErrors_.clear();
    refusedLines_.clear();
    // What loading and building log (a shader's compiler lines, a track
    // nothing binds) is shown with the show's faults or its findings.
    FindingsLog heard;
    auto refuse = [&] {
        refusedLines_ = heard.Take();
        Refuse();
        return nullptr;
    };

    for (const std::string &name : changed)
        Forget(name);
    for (const std::string &name : stale_)
        Forget(name);
    stale_.clear();
    for (const std::string &name : broken_)
    {
        if (name != source)
            Forget(name);
    }

    std::error_code missing;
    if (!std::filesystem::is_directory("data", missing))
    {
        Fail("data/ is gone (moved away or deleted)");
        return refuse();
    }

    // Each changed or still broken file that the show reads must load, and so
    // must each file it names anew (an image the assets file now names).
    const std::set<std::string> used = ShowFiles();
    named_ = used;
    std::set<std::string> check = changed;
    check.insert(broken_.begin(), broken_.end());
    for (const std::string &name : used)
    {
        if (used_.count(name) == 0)
            check.insert(name);
    }
    check.erase(source);
    check.insert("kelvane.demo");
    for (const std::string &name : check)
    {
        if (used.count(name) == 0)
            continue;
        const std::string path = kData + name;
        std::error_code error;
        const bool present = std::filesystem::exists(path, error);
        std::string fault;
        if (!present && used_.count(name) != 0)
            fault = path + " is gone (deleted or moved away)";
        else if (!present)
            fault = "the show names " + path + ", which does not exist" + NearestFile(path);
        else if (!std::filesystem::is_regular_file(path, error))
            fault = path + " is not a file";
        else if (IsShader(name))
        {
            auto *shader = morv::Engine::gCache->Get<morv::gpu::IShader>(name);
            if (shader == nullptr || !shader->IsCompiled())
                fault = path + " does not compile";
        }
        else if (IsImage(name))
        {
            if (morv::Engine::gCache->Get<morv::Pixmap>(name) == nullptr)
                fault = path + " cannot be loaded (not a PNG, or damaged or cut short)";
        }
        else
        {
            const std::string &text = morv::Engine::gCache->LoadString(name);
            const std::string binary = FindNonTextByte(text);
            // Only the triggers may be empty: a show without them is a show.
            if (text.empty() && name != "kelvane.triggers")
                fault = path + " is empty";
            else if (!binary.empty())
                fault = path + " is not a text file (" + binary + ")";
        }
        if (fault.empty())
            broken_.erase(name);
        else
        {
            Fail(fault);
            broken_.insert(name);
        }
    }
    if (!showErrors_.empty())
        return refuse();
    toldShow_.clear();

    auto next = std::make_unique<Presentation>();
    if (configure_)
        configure_(*next);
    // Until the tracks' text has compiled once the show plays the track files.
    if (trackSource_ != nullptr && trackSource_->usable)
        next->UseTrackSource(trackSource_);
    const morv::Configuration demo(morv::Engine::gCache->LoadString("kelvane.demo"));
    next->Build(demo, clock);
    findings_ = heard.Take();
    used_ = used;
    ++reloads_;
    return next;
}

} // namespace kelvane
