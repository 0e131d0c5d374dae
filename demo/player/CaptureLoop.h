#pragma once

#include <string>
#include <utility>
#include <vector>

#include "CaptureFormat.h"

namespace kelvane
{

class Presentation;

// One offline capture: frame n shows the music at n / fps seconds, so that a
// frame's picture does not depend on where the capture started and captures
// of adjacent ranges join without a gap or a repeat.
struct CapturePlan
{
    // The video file or the frames' directory ("DIR/"); empty for stills only.
    std::string output;
    CaptureFormat format;
    int width = 0;
    int height = 0;
    int fps = 60;
    long firstFrame = 0;
    // One past the last frame.
    long endFrame = 0;
    // Frame numbers written as PNG stills, and their files.
    std::vector<std::pair<long, std::string>> stills;
    // Muxed into a video from the first frame's time on; empty for none.
    std::string soundtrack;
};

// Renders the plan's frames through the presentation and writes them. Returns
// the process status: 0 when everything was written, 1 when the capture
// failed or was stopped early (the file then holds the frames so far, where
// its format allows).
int RunCapture(Presentation &presentation, const CapturePlan &plan);

} // namespace kelvane
