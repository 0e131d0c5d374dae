#include "FrameTimes.h"

#include <cmath>

namespace kelvane
{

long FramesBefore(double time, int fps)
{
    if (!(time > 0.0) || fps <= 0)
        return 0;
    const float target = static_cast<float>(time);
    // A first guess from the product, then corrected on the frames' own
    // rounded times, which may fall either side of it.
    long frames = static_cast<long>(std::ceil(time * fps));
    while (frames > 0 && FrameTime(0.0, frames - 1, fps) >= target)
        --frames;
    while (FrameTime(0.0, frames, fps) < target)
        ++frames;
    return frames;
}

} // namespace kelvane
