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

} // namespace

double EvaluateTrack(const SyncTrack &track, double row)
{
    const std::vector<Keyframe> &keys = track.keys;
    if (keys.empty())
        return 0.0;

    const int32_t whole = FloorRow(row);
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
    const float d = b.value - a.value;
    switch (a.interpolation)
    {
    case KeyInterpolation::Hold: return a.value;
    case KeyInterpolation::Linear: return a.value + t * d;
    case KeyInterpolation::Smoothstep: return a.value + d * (t * t * (3.0 - 2.0 * t));
    case KeyInterpolation::Quadratic: return a.value + d * std::pow(t, 2.0);
    default: return 0.0;
    }
}

float RoundTrackValue(double value)
{
    // A plain conversion of a value beyond the float range is undefined.
    if (value > FLT_MAX)
        return HUGE_VALF;
    if (value < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(value);
}
