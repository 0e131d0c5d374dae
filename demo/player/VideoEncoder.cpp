#include "VideoEncoder.h"

#include "PlayerLog.h"

#include <cstring>

namespace kelvane
{

namespace
{

bool EndsWithSlash(const std::string &path)
{
    return !path.empty() && path.back() == '/';
}

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ffmpeg reads "name:" prefixes as protocols and a leading "-" as an option;
// the file protocol takes the rest of the text as a plain path.
std::string AsFile(const std::string &path)
{
    return "file:" + path;
}

// The image sequence writer expands "%"; a literal one is written "%%".
std::string EscapePattern(const std::string &path)
{
    std::string out;
    for (char c : path)
    {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

// The soundtrack's encoding: lossless beside lossless video.
std::vector<std::string> AudioCodec(const VideoEncoder::Settings &settings)
{
    if (settings.format.codec == CaptureCodec::Ffv1)
        return {"-c:a", "flac"};
    return {"-c:a", "aac", "-b:a", "192k"};
}

// The video encoding after the input(s): the picture arrives bottom row first.
std::vector<std::string> VideoCodec(const VideoEncoder::Settings &settings)
{
    if (settings.format.codec == CaptureCodec::Ffv1)
        return {"-vf", "vflip", "-c:v", "ffv1", "-level", "3", "-g", "1", "-pix_fmt", "bgr0"};
    const int quality = settings.format.quality >= 0 ? settings.format.quality : kDefaultH264Quality;
    // H.264 in 4:2:0 needs even sizes.
    return {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast",
            "-crf", std::to_string(quality), "-pix_fmt", "yuv420p"};
}

// A video player can start an MP4 or QuickTime file before it is all read.
std::vector<std::string> Container(const std::string &output)
{
    if (EndsWith(output, ".mkv") || EndsWith(output, ".MKV"))
        return {};
    return {"-movflags", "+faststart"};
}

void Append(std::vector<std::string> &args, const std::vector<std::string> &more)
{
    args.insert(args.end(), more.begin(), more.end());
}

} // namespace

std::vector<std::string> VideoEncoder::Arguments(const Settings &settings)
{
    const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    // The fourth byte of a pixel is whatever the shaders left in the alpha
    // channel: frames are opaque, so it is not read.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb0", "-s", size,
                                     "-framerate", std::to_string(settings.fps), "-i", "pipe:0"};
    if (settings.still)
    {
        Append(args, {"-vf", "vflip", "-pix_fmt", "rgb24", "-frames:v", "1", "-f", "image2", "-update", "1",
                      AsFile(EscapePattern(settings.output))});
        return args;
    }
    if (EndsWithSlash(settings.output))
    {
        Append(args, {"-vf", "vflip", "-pix_fmt", "rgb24", "-start_number", "0",
                      AsFile(EscapePattern(settings.output) + "frame_%05d.png")});
        return args;
    }
    if (!settings.soundtrack.empty())
    {
        Append(args, {"-ss", std::to_string(settings.soundtrackStart), "-i", AsFile(settings.soundtrack), "-map",
                      "0:v:0", "-map", "1:a:0?", "-shortest"});
        Append(args, AudioCodec(settings));
    }
    Append(args, VideoCodec(settings));
    Append(args, Container(settings.output));
    args.push_back(AsFile(settings.output));
    return args;
}

std::vector<std::string> VideoEncoder::JoinArguments(const std::string &list, const Settings &settings)
{
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "concat", "-safe", "0", "-i", AsFile(list)};
    if (!settings.soundtrack.empty())
    {
        Append(args, {"-ss", std::to_string(settings.soundtrackStart), "-i", AsFile(settings.soundtrack), "-map",
                      "0:v:0", "-map", "1:a:0?", "-shortest"});
        Append(args, AudioCodec(settings));
    }
    Append(args, {"-c:v", "copy"});
    Append(args, Container(settings.output));
    args.push_back(AsFile(settings.output));
    return args;
}

std::string VideoEncoder::DescribeEnd(const ProcessPipe::Status &status)
{
    if (status.signal != 0)
    {
        const char *name = sigabbrev_np(status.signal);
        return "killed by signal " + std::to_string(status.signal) + " (" +
               (name ? "SIG" + std::string(name) + ", " : std::string()) + strsignal(status.signal) + ")";
    }
    return "exit status " + std::to_string(status.code);
}

bool VideoEncoder::Open(const Settings &settings)
{
    settings_ = settings;
    writeFailed_ = false;
    std::string error;
    if (!process_.Start(Arguments(settings), error))
    {
        Log(morv::Severity::Error) << "cannot capture to \"" << settings.output << "\": " << error
                                   << " (ffmpeg is needed for capture)";
        return false;
    }
    open_ = true;
    return true;
}

bool VideoEncoder::WriteFrame(const uint8_t *pixels)
{
    if (!open_ || writeFailed_)
        return false;
    const size_t size = static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height) * 4;
    if (!process_.Write(pixels, size))
    {
        // Close says why ffmpeg stopped.
        writeFailed_ = true;
        return false;
    }
    return true;
}

bool VideoEncoder::Close()
{
    if (!open_)
        return false;
    open_ = false;
    const ProcessPipe::Status status = process_.Finish();
    if (status.code != 0 || status.signal != 0)
    {
        Log(morv::Severity::Error) << "ffmpeg failed writing \"" << settings_.output << "\" (" << DescribeEnd(status)
                                   << (writeFailed_ ? ", it stopped taking frames" : "") << ")";
        return false;
    }
    return !writeFailed_;
}

} // namespace kelvane
