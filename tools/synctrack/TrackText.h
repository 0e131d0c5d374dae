#pragma once

#include "sync/SyncTrack.h"

#include <string>
#include <vector>

// The text form of tracks that authors write and synctrack dump prints:
//   # comment
//   track "[CAMERA] x"
//       0      0      linear
//       b4     2.5    smoothstep   # beat 4, row 32
// See docs/tracks.md.

struct TextTrack
{
    std::string name;
    std::vector<Keyframe> keys;
    int line = 0;              // of its "track" line
    std::vector<int> keyLines; // the line of each key
};

// Reads every track of the text. Each problem found is appended to errors as
// "LINE: what" ; the tracks are usable only when errors stays empty.
std::vector<TextTrack> ParseTrackText(const std::string &text, std::vector<std::string> &errors);

// The text form of one track, which ParseTrackText reads back unchanged.
std::string FormatTrackText(const std::string &name, const std::vector<Keyframe> &keys);

// The name of an interpolation, or its number when it has none.
std::string InterpolationName(KeyInterpolation interpolation);

// The interpolation of that name (hold, linear, smoothstep, quadratic);
// false, with error saying what is expected, for any other text.
bool ReadInterpolation(const std::string &token, KeyInterpolation &interpolation, std::string &error);

// A name as the text form writes it: in double quotes, with \", \\ and \xHH escapes.
std::string QuoteTrackName(const std::string &name);
