#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ProcessPipe.h"

// Turns captured frames into a video file with the soundtrack muxed in, or
// into numbered PNG files, through ffmpeg.
class VideoEncoder
{
public:
    struct Settings
    {
        // A file (its extension picks the container) or a directory ending in "/".
        std::string output;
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

    // Starts ffmpeg; false with one line on standard error when it cannot.
    bool Open(const Settings &settings);
    // One frame of width x height RGBA pixels, bottom row first.
    bool WriteFrame(const uint8_t *pixels);
    // Finishes the file; false when ffmpeg reported a failure.
    bool Close();

private:
    Settings settings_;
    ProcessPipe process_;
    bool open_ = false;
};
