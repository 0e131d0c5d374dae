#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CaptureLoop.h"

namespace kelvane
{

// What was asked of a capture on the command line.
struct CaptureRequest
{
    // The video file or frames directory; empty for stills only.
    std::string output;
    // "h264", "ffv1", "png", or empty to follow the output's name.
    std::string codec;
    // H.264's constant-quality factor; -1 for the default.
    int quality = -1;
    int width = 1280;
    int height = 720;
    int fps = 60;
    double from = 0.0;
    // Negative: until the music ends.
    double to = -1.0;
    // Times of PNG stills, in seconds.
    std::vector<double> stills;
    bool overwrite = false;
    // Chunk k of n of the range (1-based), rendered without the soundtrack
    // for a later join; 0 for the whole range.
    int chunk = 0;
    int chunks = 0;
    // A concat list of chunk videos to join into output instead of rendering.
    std::string join;
};

// The first frame at or after a time, on the capture's frame grid.
long FrameAtOrAfter(double seconds, int fps);

// Where a still is written: beside a video ("OUT_12.5s.png"), inside a
// frames directory ("DIR/still_12.5s.png"), or in the current directory.
std::string StillPath(const CaptureRequest &request, double seconds);

// The checks that need no engine, made before anything starts: the format
// for the output's name, the size against ffmpeg's limit, ffmpeg in PATH,
// and the files to be written (see CaptureFiles.h). False with one line said.
bool CheckCaptureRequest(const CaptureRequest &request, CaptureFormat &format);

// The frames to render, once the music's length is known (0 without music):
// --from past the end is refused, --to past it is clamped with one line.
// False with one line said when there is nothing to capture.
bool PlanCapture(const CaptureRequest &request, const CaptureFormat &format, double musicLength,
                 const std::string &soundtrack, CapturePlan &plan);

// Joins the chunk videos listed in request.join into request.output with the
// soundtrack (a path, empty for none); returns the process status. A join
// that fails or is stopped (stop, asked while ffmpeg works, says yes) leaves
// what was at request.output as it was.
int JoinCapture(const CaptureRequest &request, const CaptureFormat &format, const std::string &soundtrack,
                const std::function<bool()> &stop = {});

} // namespace kelvane
