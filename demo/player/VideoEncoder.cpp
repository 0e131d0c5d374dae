#include "VideoEncoder.h"

#include <iostream>

namespace
{

bool EndsWithSlash(const std::string &path)
{
    return !path.empty() && path.back() == '/';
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

} // namespace

std::vector<std::string> VideoEncoder::Arguments(const Settings &settings)
{
    const std::string size = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgba", "-s", size,
                                     "-framerate", std::to_string(settings.fps), "-i", "pipe:0"};
    if (EndsWithSlash(settings.output))
    {
        // Frames arrive bottom row first.
        args.insert(args.end(), {"-vf", "vflip", "-start_number", "0",
                                 AsFile(EscapePattern(settings.output) + "frame_%05d.png")});
        return args;
    }
    const bool withSound = !settings.soundtrack.empty();
    if (withSound)
    {
        args.insert(args.end(), {"-ss", std::to_string(settings.soundtrackStart), "-i", AsFile(settings.soundtrack),
                                 "-map", "0:v:0", "-map", "1:a:0?", "-c:a", "aac", "-b:a", "192k", "-shortest"});
    }
    // H.264 in 4:2:0 needs even sizes.
    args.insert(args.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264", "-preset", "veryfast",
                             "-crf", "18", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                             AsFile(settings.output)});
    return args;
}

bool VideoEncoder::Open(const Settings &settings)
{
    settings_ = settings;
    std::string error;
    if (!process_.Start(Arguments(settings), error))
    {
        std::cerr << "Kelvane: cannot capture to \"" << settings.output << "\": " << error
                  << " (ffmpeg is needed for capture)\n";
        return false;
    }
    open_ = true;
    return true;
}

bool VideoEncoder::WriteFrame(const uint8_t *pixels)
{
    if (!open_)
        return false;
    const size_t size = static_cast<size_t>(settings_.width) * static_cast<size_t>(settings_.height) * 4;
    if (!process_.Write(pixels, size))
    {
        std::cerr << "Kelvane: ffmpeg stopped taking frames for \"" << settings_.output << "\"\n";
        open_ = false;
        return false;
    }
    return true;
}

bool VideoEncoder::Close()
{
    const bool wasOpen = open_;
    open_ = false;
    const int status = process_.Finish();
    if (status != 0)
    {
        std::cerr << "Kelvane: ffmpeg failed (exit status " << status << ") writing \"" << settings_.output << "\"\n";
        return false;
    }
    return wasOpen;
}
