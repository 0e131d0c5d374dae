#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CaptureFormat.h"
#include "ProcessPipe.h"

namespace kelvane
{

// Turns captured frames into a video file with the soundtrack muxed in, into
// numbered PNG files, or into one PNG still, through ffmpeg.
class VideoEncoder
{
public:
    struct Settings
    {
        // A file (its extension picks the container) or a directory ending in "/".
        std::string output;
        CaptureFormat format;
        // One PNG picture at output instead of a sequence or a video.
        bool still = false;
        int width = 0;
        int height = 0;
        int fps = 60;
        // Soundtrack file muxed into a video from this position; empty for none.
        std::string soundtrack;
        double soundtrackStart = 0.0;
    };

    // The ffmpeg command line for the settings; paths are passed so that
    // ffmpeg reads them as plain file names.
    static std::vector<std::string> Arguments(const Settings &settings);
    // The ffmpeg command line that joins video segments (a concat list file)
    // into output without encoding them again, muxing the soundtrack as a
    // single capture of the same format does.
    static std::vector<std::string> JoinArguments(const std::string &list, const Settings &settings);

    // Starts ffmpeg; false with one line on standard error when it cannot.
    bool Open(const Settings &settings);
    // One frame of width x height pixels, 4 bytes each (the fourth ignored),
    // bottom row first.
    bool WriteFrame(const uint8_t *pixels);
    // Finishes the file; false, said on standard error, when ffmpeg failed.
    bool Close();

    // What ended ffmpeg for a message: "exit status N" or "signal SIGNAME (...)".
    static std::string DescribeEnd(const ProcessPipe::Status &status);

private:
    Settings settings_;
    ProcessPipe process_;
    bool open_ = false;
    bool writeFailed_ = false;
};

} // namespace kelvane
