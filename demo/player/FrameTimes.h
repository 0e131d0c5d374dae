#pragma once

namespace kelvane
{

// The music times of frames at a fixed frame rate. A capture's frame n lies at
// FrameTime(from, n, fps); a pre-roll simulates the frames of a run from 0
// that come before its target, so that a run started anywhere on that grid
// continues exactly as a run from 0 would.

// Music time, in seconds, of frame n of a run at fps frames a second that
// starts at from seconds.
inline float FrameTime(double from, long frame, int fps)
{
    return static_cast<float>(from + static_cast<double>(frame) / fps);
}

// The number of frames of a run from 0 at fps whose time lies before the
// time given (compared as the frames' own times, in single precision).
long FramesBefore(double time, int fps);

} // namespace kelvane
