#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// How a track's value moves from one key to the next. Files may hold any
// other number (the type holds every int32_t): the segment after such a key
// evaluates to 0.
enum class KeyInterpolation : int32_t
{
    Hold = 0,
    Linear = 1,
    Smoothstep = 2,
    Quadratic = 3,
};

// One key of a track.
struct Keyframe
{
    int32_t row;
    float value;
    KeyInterpolation interpolation; // one of the named ones, or any other number
};

// A named list of keys, sorted by row with distinct rows. A track whose file
// was missing or rejected has no keys.
struct SyncTrack
{
    std::string name;
    std::vector<Keyframe> keys;
};

// The track's value at a fractional row: the segment is chosen by the row
// rounded down, its progress by the unrounded row. 0 for a track without
// keys; the first key's value before it, the last key's value after it.
double EvaluateTrack(const SyncTrack &track, double row);

// The same value, found from the segment of the last evaluation: cursor
// holds the index of the key it started at (0 at first). Played forward, the
// row is in that segment or a few after it, so nothing is searched; after a
// seek it is searched as EvaluateTrack does.
double EvaluateTrackFrom(const SyncTrack &track, double row, size_t &cursor);

// A value rounded to single precision as bound floats receive it; beyond the
// float range the result is an infinity.
float RoundTrackValue(double value);
