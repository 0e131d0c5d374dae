#pragma once

#include "sync/SyncTrack.h"

#include <morv/Configuration.h>

#include <map>
#include <string>
#include <vector>

// A run directory's tracks come from one of two places: the tracks' text
// that its data/kelvane.demo names ("tracks = kelvane.tracks"), compiled
// when it is read, or, without one, the compiled track files beside the
// player, which are an export of such a text.

// One compiled track file as the player reads it.
struct CompiledTrackFile
{
    // The file name, without a directory.
    std::string file;
    std::vector<Keyframe> keys;
    // Why the player rejects the file; empty when it reads.
    std::string problem;
};

// Every track file of the directory by track name. A file the player would
// reject is kept, with its problem; error says why the directory could not
// be listed (empty when it could).
std::map<std::string, CompiledTrackFile> ReadCompiledTrackFiles(const std::string &directory, std::string &error);

// The first difference, in track name order, between tracks compiled from a
// text and the track files, as a phrase that follows "first at": 'track
// "[CAMERA] x" row 128 (b16): the text has 320.5 hold, the track file 300
// hold'. Empty when both hold the same tracks with the same keys.
std::string FirstTrackDifference(const std::map<std::string, std::vector<Keyframe>> &text,
                                 const std::map<std::string, CompiledTrackFile> &files);

// The tracks' text that a demo description names, relative to data/
// ("kelvane.tracks"); empty when it names none.
std::string TrackTextOfDemo(const morv::Configuration &demo);
