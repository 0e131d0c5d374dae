/*
 * Turns the command-line capture options into checked work. CheckCaptureRequest vets the outputs,
 * codec, size, the presence of ffmpeg and the option combinations, and creates a frames directory
 * last. PlanCapture converts the seconds asked for into a frame range on the fps grid, adding the
 * stills and an optional chunk of the range. JoinCapture muxes a list of chunk files into one
 * video. Every failure is logged as an error through Fail, which returns false.
 */
#include "CaptureSetup.h"

#include "CaptureFiles.h"
#include "PlayerLog.h"
#include "ProcessPipe.h"
#include "VideoEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <morv/FileAccess.h>

namespace kelvane
{

namespace
{

std::string SecondsText(double seconds)
{
    char text[32];
    // %g gives "1.5" for 1.5 and "90" for 90.0, with at most six significant digits.
    std::snprintf(text, sizeof(text), "%g", seconds);
    return text;
}

bool Fail(const std::string &message)
{
    Log(morv::Severity::Error) << message;
    return false;
}

} // namespace

long FrameAtOrAfter(double seconds, int fps)
{
    // A time given in decimal lands a hair off the grid: 0.1 s at 30 fps is frame 3.
    return static_cast<long>(std::ceil(seconds * fps - 1e-6));
}

std::string StillPath(const CaptureRequest &request, double seconds)
{
    const std::string name = SecondsText(seconds) + "s.png";
    // For a still at 1.5 s: no output gives "still_1.5s.png", "out/" gives "out/still_1.5s.png",
    // "clip.mp4" gives "clip_1.5s.png", and "dir.v/clip" keeps its whole name, giving
    // "dir.v/clip_1.5s.png".
    if (request.output.empty())
        return "still_" + name;
    if (request.output.back() == '/')
        return request.output + "still_" + name;
    const size_t slash = request.output.find_last_of('/');
    const size_t dot = request.output.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? request.output.substr(0, dot)
                                 : request.output;
    return stem + "_" + name;
}

bool CheckCaptureRequest(const CaptureRequest &request, CaptureFormat &format)
{
    std::string error;
    const CaptureFileRules rules = RunDirectoryRules(request.overwrite);
    // A file the show reads is named as such, whatever its extension.
    const bool directory = !request.output.empty() && request.output.back() == '/';
    // Directory outputs skip this check and are prepared at the end.
    if (!request.output.empty() && !directory && !CheckCaptureFile(request.output, rules, error))
        return Fail(error);
    if (!request.output.empty() && !ResolveCaptureFormat(request.output, request.codec, request.quality, format, error))
        return Fail(error);
    if (request.output.empty() && (!request.codec.empty() || request.quality >= 0))
        return Fail("--codec and --quality need --capture");
    // With stills only, the size is checked as PNG, which is not padded.
    if (!CheckCaptureSize(request.output.empty() ? CaptureCodec::Png : format.codec, request.width, request.height,
                          error))
        return Fail(error);
    // The message tells a program named through MORV_FFMPEG apart from a missing default.
    if (!ProcessPipe::InPath(VideoEncoder::FfmpegProgram()))
        return Fail(
            std::getenv("MORV_FFMPEG") != nullptr && *std::getenv("MORV_FFMPEG") != '\0'
                ? "MORV_FFMPEG names \"" + VideoEncoder::FfmpegProgram() +
                      "\", which is no program; capture needs ffmpeg"
                : std::string(
                      "ffmpeg is not installed (not found in PATH; or name it with MORV_FFMPEG); capture needs it"));
    if (request.chunks > 0 && !request.join.empty())
        return Fail("--chunk and --join go into separate runs");
    // Chunking and joining each make one video, so PNG frames and stills are refused with them.
    if ((request.chunks > 0 || !request.join.empty()) && (!request.stills.empty() || format.codec == CaptureCodec::Png))
        return Fail("--chunk and --join make one video: give OUT.mp4, OUT.mkv or OUT.mov and no --stills");

    // The directory is created only once the checks above pass, so a request they refuse creates
    // nothing. It must exist before the stills are checked, because stills for "out/" lie inside
    // it and their parent must be there.
    if (directory && !PrepareCaptureDirectory(request.output, rules, error))
        return Fail(error);
    for (double seconds : request.stills)
        if (!CheckCaptureFile(StillPath(request, seconds), rules, error))
            return Fail(error);
    return true;
}

bool PlanCapture(const CaptureRequest &request, const CaptureFormat &format, double musicLength,
                 const std::string &soundtrack, CapturePlan &plan)
{
    const char *const noMusic = "the presentation has no music; give --to for its end";
    // A negative --to means none was given. With music it becomes the music's end, and a --to past
    // the end is clamped to it with a warning.
    double end = request.to;
    if (musicLength > 0.0)
    {
        const std::string length = SecondsText(musicLength) + " s";
        if (request.from >= musicLength)
            return Fail("--from " + SecondsText(request.from) + " is at or past the music's end (" + length +
                        "); nothing to capture");
        if (end > musicLength)
        {
            Log(morv::Severity::Warning) << "--to " << SecondsText(end) << " is past the music's end; capturing to "
                                         << length;
            end = musicLength;
        }
        if (end < 0.0)
            end = musicLength;
    }
    double lastStill = -1.0;
    for (double seconds : request.stills)
        lastStill = std::max(lastStill, seconds);
    if (end < 0.0 && request.output.empty() && lastStill >= 0.0)
        end = lastStill + 0.5 / request.fps;
    if (end < 0.0)
        return Fail(noMusic);

    plan.output = request.output;
    plan.format = format;
    plan.width = request.width;
    plan.height = request.height;
    plan.fps = request.fps;
    plan.firstFrame = FrameAtOrAfter(request.from, request.fps);
    plan.endFrame = FrameAtOrAfter(end, request.fps);
    // Chunks carry no sound; JoinCapture adds the soundtrack to the joined file.
    plan.soundtrack = request.chunks > 0 ? std::string() : soundtrack;
    if (request.output.empty() && !request.stills.empty())
    {
        // Stills alone: from the start asked for to the last still.
        long last = plan.firstFrame;
        for (double seconds : request.stills)
            last = std::max(last, static_cast<long>(std::llround(seconds * request.fps)));
        plan.endFrame = std::min(plan.endFrame, last + 1);
    }
    if (plan.endFrame <= plan.firstFrame)
        return Fail("nothing to capture between " + SecondsText(request.from) + " s and " + SecondsText(end) +
                    " s at " + std::to_string(request.fps) + " fps");
    if (request.chunks > 0)
    {
        const long total = plan.endFrame - plan.firstFrame;
        const long first = plan.firstFrame;
        // Integer division splits the range so that chunk ends meet. 100 frames in 3 chunks give
        // 0–33, 33–66 and 66–100, counted from the first frame. chunk is taken to lie in
        // 1..chunks.
        plan.firstFrame = first + total * (request.chunk - 1) / request.chunks;
        plan.endFrame = first + total * request.chunk / request.chunks;
        if (plan.endFrame <= plan.firstFrame)
            return Fail("chunk " + std::to_string(request.chunk) + " of " + std::to_string(request.chunks) +
                        " holds no frame: the range has only " + std::to_string(total));
    }
    for (double seconds : request.stills)
    {
        const long frame = static_cast<long>(std::llround(seconds * request.fps));
        if (frame < plan.firstFrame || frame >= plan.endFrame)
        {
            // In a chunked run, a still outside this chunk is skipped; in any other run it is an
            // error.
            if (request.chunks > 0)
                continue;
            return Fail("the still at " + SecondsText(seconds) + " s lies outside the capture (" +
                        SecondsText(static_cast<double>(plan.firstFrame) / request.fps) + " s to " +
                        SecondsText(static_cast<double>(plan.endFrame) / request.fps) + " s)");
        }
        plan.stills.emplace_back(frame, StillPath(request, seconds));
    }
    return true;
}

int JoinCapture(const CaptureRequest &request, const CaptureFormat &format, const std::string &soundtrack,
                const std::function<bool()> &stop)
{
    // The list is read by ffmpeg, which would wait on a FIFO for ever.
    std::string problem;
    // The list is opened only to check that it opens as a regular file, then closed again.
    std::FILE *list = morv::OpenRegularFile(request.join, problem);
    if (list == nullptr)
        return Fail("cannot join \"" + request.join + "\": " + (problem.empty() ? "it does not exist" : problem)) ? 0
                                                                                                                  : 1;
    std::fclose(list);
    VideoEncoder::Settings settings;
    settings.output = request.output;
    settings.format = format;
    settings.fps = request.fps;
    settings.soundtrack = soundtrack;
    // Computed as RunCapture does for an unchunked capture: from --from's frame on the fps grid,
    // not from the raw seconds.
    settings.soundtrackStart = static_cast<double>(FrameAtOrAfter(request.from, request.fps)) / request.fps;
    VideoEncoder encoder;
    if (!encoder.OpenJoin(request.join, settings))
        return 1;
    // Close is asked for the finished file, and stop is handed to it as well as checked after it.
    if (!encoder.Close(true, stop))
    {
        Log(morv::Severity::Error) << "joining \"" << request.join << "\" into \"" << request.output << "\" failed; "
                                   << (encoder.OutputExisted() ? "\"" + request.output + "\" is left as it was"
                                                               : std::string("nothing is written"));
        return 1;
    }
    // A stop reported after a successful Close still yields status 1, with a warning.
    if (stop && stop())
    {
        Log(morv::Severity::Warning) << "joining \"" << request.join << "\" was stopped";
        return 1;
    }
    Log(morv::Severity::Info) << "joined \"" << request.join << "\" into \"" << request.output << "\"";
    return 0;
}

} // namespace kelvane
