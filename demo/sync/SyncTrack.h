#pragma once

#include <cfloat>
#include <cmath>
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

// The whole rows over which a track's value follows one formula, found by
// FindTrackSpan: while the row rounded down stays in [low, high), the value
// comes from the span alone (EvaluateTrackSpan), without the track's keys.
// A default span holds no row.
struct TrackSpan
{
    int32_t low = 0;
    int32_t high = 0;
    // 0: the value is constant; otherwise the segment's KeyInterpolation
    // (Linear, Smoothstep or Quadratic).
    int32_t shape = 0;
    // The constant value, rounded; otherwise the first key's value.
    float value = 0.0f;
    double from = 0.0;   // the first key's row
    double span = 1.0;   // rows to the next key
    double change = 0.0; // to the next key's value
};

// Whether the whole row lies in the span.
inline bool InTrackSpan(const TrackSpan &span, int32_t whole)
{
    return static_cast<uint32_t>(whole) - static_cast<uint32_t>(span.low) <
           static_cast<uint32_t>(span.high) - static_cast<uint32_t>(span.low);
}

// The row rounded down to a whole row, clamped to the range of key rows (the
// lowest one for NaN).
int32_t WholeTrackRow(double row);

// The span of the row, found from cursor as EvaluateTrackFrom finds it, which
// updates cursor the same way. The span holds the row and stays valid as
// long as the track's keys do not change.
TrackSpan FindTrackSpan(const SyncTrack &track, double row, size_t &cursor);

// RoundTrackValue(EvaluateTrack(track, row)), bit for bit, for a row in the
// span (see InTrackSpan). Without branches on the shape: the bindings of a
// frame take every shape in turn.
inline float EvaluateTrackSpan(const TrackSpan &span, double row);

// A value rounded to single precision as bound floats receive it; beyond the
// float range the result is an infinity.
inline float RoundTrackValue(double value)
{
    // A plain conversion of a value beyond the float range is undefined.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}

inline float EvaluateTrackSpan(const TrackSpan &span, double row)
{
    // The same expressions as the evaluation of a segment, so the same bits.
    const double t = (row - span.from) / span.span;
    const double shapes[4] = {0.0, t, t * t * (3.0 - 2.0 * t), std::pow(t, 2.0)};
    const float values[2] = {span.value, RoundTrackValue(span.value + span.change * shapes[span.shape & 3])};
    return values[span.shape != 0];
}
