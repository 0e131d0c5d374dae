#include "sync/SyncTrack.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace
{

// The row rounded down, clamped to the range of key rows so that no row,
// however large, overflows the conversion.
int32_t FloorRow(double row)
{
    const double down = std::floor(row);
    if (!(down > static_cast<double>(INT32_MIN)))
        return INT32_MIN; // also NaN
    if (down >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(down);
}

// The index of the last key at or before the whole row; -1 before the first.
long FindSegment(const std::vector<Keyframe> &keys, int32_t whole)
{
    size_t low = 0;
    size_t high = keys.size();
    long current = -1;
    while (low < high)
    {
        const size_t middle = (low + high) / 2;
        if (keys[middle].row < whole)
            low = middle + 1;
        else if (keys[middle].row > whole)
            high = middle;
        else
        {
            current = static_cast<long>(middle);
            break;
        }
    }
    if (current < 0)
        current = static_cast<long>(low) - 1;
    return current;
}

// The change of value from key a to key b.
double SegmentChange(const Keyframe &a, const Keyframe &b)
{
    // The difference of two finite floats may pass the float range (from
    // -3.4e38 to 3.4e38): it is then taken in double precision, where it fits.
    const float difference = b.value - a.value;
    return std::isfinite(difference) || !std::isfinite(a.value) || !std::isfinite(b.value)
               ? static_cast<double>(difference)
               : static_cast<double>(b.value) - static_cast<double>(a.value);
}

// The value at the row within the segment that starts at key current.
double EvaluateSegment(const std::vector<Keyframe> &keys, long current, double row)
{
    if (current < 0)
        return keys.front().value;
    const size_t k = static_cast<size_t>(current);
    if (k + 1 == keys.size())
        return keys[k].value;

    const Keyframe &a = keys[k];
    const Keyframe &b = keys[k + 1];
    // The row difference is taken in 64 bits: keys far apart would overflow 32.
    const double span = static_cast<double>(static_cast<int64_t>(b.row) - static_cast<int64_t>(a.row));
    const double t = (row - a.row) / span;
    const double d = SegmentChange(a, b);
    switch (a.interpolation)
    {
    case KeyInterpolation::Hold:
        return a.value;
    case KeyInterpolation::Linear:
        return a.value + t * d;
    case KeyInterpolation::Smoothstep:
        return a.value + d * (t * t * (3.0 - 2.0 * t));
    case KeyInterpolation::Quadratic:
        return a.value + d * std::pow(t, 2.0);
    default:
        return 0.0;
    }
}

} // namespace

double EvaluateTrack(const SyncTrack &track, double row)
{
    const std::vector<Keyframe> &keys = track.keys;
    if (keys.empty())
        return 0.0;
    return EvaluateSegment(keys, FindSegment(keys, FloorRow(row)), row);
}

namespace
{

// The segment of the whole row, from the one that starts at key cursor, and
// the cursor moved to it.
long FindSegmentFrom(const std::vector<Keyframe> &keys, int32_t whole, size_t &cursor)
{
    long current = -1;
    size_t at = cursor;
    if (at < keys.size() && keys[at].row <= whole)
    {
        // Played forward: the segment is this one or one of the next few.
        constexpr int kSteps = 4;
        for (int step = 0; step < kSteps && at + 1 < keys.size() && keys[at + 1].row <= whole; ++step)
            ++at;
        const bool further = at + 1 < keys.size() && keys[at + 1].row <= whole;
        current = further ? FindSegment(keys, whole) : static_cast<long>(at);
    }
    else
        current = FindSegment(keys, whole);
    cursor = current < 0 ? 0 : static_cast<size_t>(current);
    return current;
}

// A span of one constant value.
TrackSpan ConstantSpan(int32_t low, int32_t high, double value)
{
    TrackSpan span;
    span.low = low;
    span.high = high;
    span.value = RoundTrackValue(value);
    return span;
}

} // namespace

double EvaluateTrackFrom(const SyncTrack &track, double row, size_t &cursor)
{
    const std::vector<Keyframe> &keys = track.keys;
    if (keys.empty())
        return 0.0;
    return EvaluateSegment(keys, FindSegmentFrom(keys, FloorRow(row), cursor), row);
}

int32_t WholeTrackRow(double row)
{
    return FloorRow(row);
}

TrackSpan FindTrackSpan(const SyncTrack &track, double row, size_t &cursor)
{
    // The ends are exclusive, so a span never holds the row INT32_MAX: that
    // row is found again each time, which changes nothing but its cost.
    const std::vector<Keyframe> &keys = track.keys;
    if (keys.empty())
        return ConstantSpan(INT32_MIN, INT32_MAX, 0.0);
    const long current = FindSegmentFrom(keys, FloorRow(row), cursor);
    if (current < 0)
        return ConstantSpan(INT32_MIN, keys.front().row, keys.front().value);
    const size_t k = static_cast<size_t>(current);
    const Keyframe &a = keys[k];
    if (k + 1 == keys.size())
        return ConstantSpan(a.row, INT32_MAX, a.value);
    const Keyframe &b = keys[k + 1];
    switch (a.interpolation)
    {
    case KeyInterpolation::Linear:
    case KeyInterpolation::Smoothstep:
    case KeyInterpolation::Quadratic:
        break;
    default:
        // Hold, or a number without a name; one value either way.
        return ConstantSpan(a.row, b.row, EvaluateSegment(keys, current, row));
    }
    TrackSpan span;
    span.low = a.row;
    span.high = b.row;
    span.shape = static_cast<int32_t>(a.interpolation);
    span.value = a.value;
    span.from = a.row;
    span.span = static_cast<double>(static_cast<int64_t>(b.row) - static_cast<int64_t>(a.row));
    span.change = SegmentChange(a, b);
    return span;
}
