#pragma once

#include "sync/SyncTrack.h"

#include <string>

namespace kelvane
{

// Edits of the tracks' text form that rewrite only the lines they change and
// leave every other byte (comments, blank lines, alignment, line ends) as it
// was. Each returns false with error saying why, and leaves out untouched,
// when the text does not read (its first error, "LINE: what") or the edit
// has nothing to act on.

// Sets the key of the track at key.row: replaces the key line at that row
// (keeping its comment), or inserts a line in row order into the track's
// section, or appends a new section for a track the text does not have.
// New lines follow the layout of the track's neighbouring key lines (row
// as a beat "b4" when they write beats, the same columns).
bool SetKeyInText(const std::string &text, const std::string &track, const Keyframe &key, std::string &out,
                  std::string &error);

// Removes the key line of the track at that row; the track's line stays
// (a track without keys reads 0).
bool RemoveKeyFromText(const std::string &text, const std::string &track, int32_t row, std::string &out,
                       std::string &error);

// A row as the text form writes it in beats: "b4" for row 32, "b2.5" for 20.
std::string BeatText(int32_t row);

} // namespace kelvane
