#pragma once

#include "sync/NameIndex.h"
#include "sync/SyncTrack.h"

#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// fopen for regular files only: null for a FIFO, device or directory, and
// for any mode but "rb".
std::FILE *OpenRegularTrackFile(const char *name, const char *mode);

// The file operations a track store reads through, with the standard
// library's signatures. By default the standard library's, except that open
// opens regular files only and never waits on a FIFO; a test passes its own
// to watch or replace them.
struct TrackFileReader
{
    using OpenFunction = std::FILE *(*)(const char *name, const char *mode);
    using ReadFunction = size_t (*)(void *buffer, size_t size, size_t count, std::FILE *stream);
    using CloseFunction = int (*)(std::FILE *stream);

    OpenFunction open = OpenRegularTrackFile;
    ReadFunction read = std::fread;
    CloseFunction close = std::fclose;
};

// The loaded tracks and the reader of their files.
class TrackStore
{
public:
    // A store with the encoded base ".-2Fsync-2F" and no tracks, reading
    // track files through reader.
    explicit TrackStore(TrackFileReader reader = TrackFileReader());
    TrackStore(const TrackStore &) = delete;
    TrackStore &operator=(const TrackStore &) = delete;

    // The track of that name (compared byte for byte), created and loaded from
    // its file in the working directory on first request. A missing file
    // gives a track without keys, silently; a damaged file, one that is no
    // regular file (a FIFO, a device, a directory) or a name too long for a
    // file name gives one too, with one line in the log. The
    // store owns the track; it lives as long as the store.
    SyncTrack *FindOrLoadTrack(const char *name);

    // Asks for the memory that finding the track of that name reads first,
    // for a caller about to find many.
    void Prefetch(const std::string &name) const { byName_.Prefetch(name); }

    // From now on tracks come from these keys by name instead of from files
    // (a name not given gets a track without keys); tracks already made keep
    // theirs. For tracks compiled from their text form in the process.
    void UseKeys(std::map<std::string, std::vector<Keyframe>> keys);
    bool UsesKeys() const { return usesKeys_; }
    const std::map<std::string, std::vector<Keyframe>> &GivenKeys() const { return given_; }

    const std::string &Base() const { return base_; }
    size_t TrackCount() const { return tracks_.size(); }

private:
    void LoadTrack(SyncTrack &track);

    TrackFileReader reader_;
    std::string base_;
    bool usesKeys_ = false;
    std::map<std::string, std::vector<Keyframe>> given_;
    // In order of first request; a track never moves once created.
    std::vector<std::unique_ptr<SyncTrack>> tracks_;
    // The same tracks by name, so that finding one costs the same for any number.
    NameIndex byName_;
};
