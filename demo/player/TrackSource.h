#pragma once

#include "sync/SyncTrack.h"

#include <morv/Configuration.h>
#include <morv/Log.h>

#include <map>
#include <string>
#include <vector>

namespace kelvane
{

// Sync tracks compiled in the process from their text form, with the same
// reader that synctrack compiles with, instead of read from track files.
struct TrackSource
{
    // The file as the author named it, for messages ("data/kelvane.tracks").
    std::string path;
    // False until the file has compiled once: the show then has no tracks
    // of it yet, and what they would say about it is not said.
    bool usable = false;
    std::map<std::string, std::vector<Keyframe>> keys;
    // The line of each track's "track" line.
    std::map<std::string, int> lines;
};

// Reads and compiles the text file at path. On success fills source and
// returns true; otherwise returns false with one line per problem in errors,
// each naming the file and line ("data/kelvane.tracks:41: ..."), and leaves
// source as it was, so that the last good tracks stay in use.
bool CompileTrackSource(const std::string &path, TrackSource &source, std::vector<std::string> &errors);

// CompileTrackSource with each error on standard error ("Kelvane: FILE:LINE: ...").
bool CompileTrackSourceLoudly(const std::string &path, TrackSource &source);

// The tracks' text a run plays: the option's file when given, else the one
// the demo description names ("data/kelvane.tracks"). A named text that is
// not there gives an empty result and one line saying that the track files
// play, unless keepMissing (a run that watches for it to appear) keeps it.
std::string ChooseTrackText(const std::string &option, const morv::Configuration &demo, bool keepMissing);

// When track files in the working directory differ from the source's
// tracks, says so in one line of that severity: the first difference, and
// that the source plays. Returns whether it said anything.
bool WarnIfTrackFilesDiffer(const TrackSource &source, morv::Severity severity);

} // namespace kelvane
