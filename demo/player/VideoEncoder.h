#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CaptureFormat.h"
#include "ProcessPipe.h"

namespace kelvane
{

// Turns captured frames into a video file with the soundtrack muxed in, into
// numbered PNG files, or into one PNG still, through ffmpeg. A file is
// written under a scratch name beside its output and takes the output's name
// only once it is finished and checked, so that a capture that fails or is
// stopped never leaves a broken file where a good one was.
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
        // The file ffmpeg writes when not output itself (a scratch file beside it).
        std::string writeTo;
    };

    VideoEncoder() = default;
    // Ends ffmpeg and removes a scratch file that was not kept.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    // The ffmpeg command line for the settings; paths are passed so that
    // ffmpeg reads them as plain file names, and the container is named, not
    // taken from the file name.
    static std::vector<std::string> Arguments(const Settings &settings);
    // The ffmpeg program: MORV_FFMPEG when set, else "ffmpeg" from PATH.
    static std::string FfmpegProgram();
    // ffprobe: beside MORV_FFMPEG when that names a path and it is there,
    // else "ffprobe" from PATH.
    static std::string FfprobeProgram();
    // The ffmpeg command line that joins video segments (a concat list file)
    // into output without encoding them again, muxing the soundtrack as a
    // single capture of the same format does.
    static std::vector<std::string> JoinArguments(const std::string &list, const Settings &settings);

    // Starts ffmpeg; false with one line on standard error when it cannot.
    bool Open(const Settings &settings);
    // Starts ffmpeg joining the videos that the concat list names; false with
    // one line on standard error when it cannot.
    bool OpenJoin(const std::string &list, const Settings &settings);
    // One frame of width x height pixels, 4 bytes each (the fourth ignored),
    // bottom row first.
    bool WriteFrame(const uint8_t *pixels);
    // Finishes the file and checks it: ffmpeg ended well, reported no error
    // (its lines are passed on to standard error) and the file holds every
    // frame it was given. False, said in one line on standard error, when a
    // check fails. A whole capture that passes takes the output's name; a
    // stopped (whole false) or failed one takes it only when it holds frames
    // and nothing was there before, and is removed otherwise. While ffmpeg
    // finishes, stop is asked now and then (see ProcessPipe::Finish).
    bool Close(bool whole = true, const std::function<bool()> &stop = {});

    // After Close: the output's name holds what was written here.
    bool Kept() const { return kept_; }
    // A file stood at the output's name when Open was called.
    bool OutputExisted() const { return existed_; }
    // Frames given to ffmpeg, and frames the file holds after Close (-1 when
    // they could not be counted: no ffprobe).
    long FramesWritten() const { return written_; }
    long FramesInFile() const { return inFile_; }

    // What ended ffmpeg for a message: "exit status N" or "signal SIGNAME (...)".
    static std::string DescribeEnd(const ProcessPipe::Status &status);

private:
    bool Start(const std::vector<std::string> &arguments);
    // Frames in the written file, counted after ffmpeg ended; -1 when not counted.
    long CountFrames() const;

    Settings settings_;
    // Where ffmpeg writes: a scratch file beside the output, or its directory of frames.
    std::string target_;
    bool join_ = false;
    ProcessPipe process_;
    bool open_ = false;
    bool writeFailed_ = false;
    bool existed_ = false;
    bool kept_ = false;
    long written_ = 0;
    long inFile_ = -1;
};

} // namespace kelvane
