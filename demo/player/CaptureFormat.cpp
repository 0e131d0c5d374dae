/*
 * Maps an output path and the --codec and --quality options to a CaptureFormat, and checks that a
 * frame size stays within what ffmpeg accepts. A trailing "/" or the lower-cased extension decides
 * the default codec. ResolveCaptureFormat then checks the codec against the path in a fixed order
 * and reports the first mismatch. Messages about the path end with the kAccepted list.
 */
#include "CaptureFormat.h"

#include <cctype>
#include <climits>
#include <cstdint>

namespace kelvane
{

namespace
{

const char *const kAccepted = "give OUT.mp4, OUT.mkv or OUT.mov (H.264), OUT.mkv with --codec ffv1 (lossless), "
                              "or a directory OUT/ for PNG frames";

std::string Extension(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // There is no extension for "out", "out.", "dir.v/out" (the dot lies in a directory) or ".mp4"
    // (the dot opens the name); "Clip.MP4" gives "mp4".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == path.size() ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

bool ParseCaptureCodec(const std::string &name, CaptureCodec &codec)
{
    if (name == "h264")
        codec = CaptureCodec::H264;
    else if (name == "ffv1")
        codec = CaptureCodec::Ffv1;
    else if (name == "png")
        codec = CaptureCodec::Png;
    else
        return false;
    return true;
}

const char *CaptureCodecName(CaptureCodec codec)
{
    switch (codec)
    {
    case CaptureCodec::H264:
        return "h264";
    case CaptureCodec::Ffv1:
        return "ffv1";
    case CaptureCodec::Png:
        return "png";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

bool ResolveCaptureFormat(const std::string &path, const std::string &codecName, int quality, CaptureFormat &format,
                          std::string &error)
{
    const std::string quoted = "\"" + path + "\"";
    const bool directory = !path.empty() && path.back() == '/';
    const std::string extension = directory ? std::string() : Extension(path);
    const bool h264Container = extension == "mp4" || extension == "mkv" || extension == "mov";
    // The extension is checked before the codec, so "out.avi" is refused for its extension
    // whatever --codec says.
    if (!directory && !h264Container)
    {
        error = "cannot capture to " + quoted + " (" +
                (extension.empty() ? std::string("no extension") : "unknown extension \"." + extension + "\"") +
                "): " + kAccepted;
        return false;
    }
    // An empty codecName keeps the default chosen by the form of the path.
    CaptureCodec codec = directory ? CaptureCodec::Png : CaptureCodec::H264;
    if (!codecName.empty() && !ParseCaptureCodec(codecName, codec))
    {
        error = "unknown codec \"" + codecName + "\" for --codec: give h264, ffv1 or png";
        return false;
    }
    if (codec == CaptureCodec::Png && !directory)
    {
        error =
            "--codec png writes numbered frames into a directory: give " + quoted + " as a directory ending in \"/\"";
        return false;
    }
    if (codec != CaptureCodec::Png && directory)
    {
        error = std::string("--codec ") + CaptureCodecName(codec) + " writes a video file, not the directory " +
                quoted + ": " + kAccepted;
        return false;
    }
    if (codec == CaptureCodec::Ffv1 && extension != "mkv")
    {
        error = "--codec ffv1 goes into a Matroska file: give OUT.mkv instead of " + quoted;
        return false;
    }
    // A negative quality means none was given; a given value is refused for every codec except
    // H.264.
    if (quality >= 0 && codec != CaptureCodec::H264)
    {
        error = std::string("--quality sets H.264's constant-quality factor; ") + CaptureCodecName(codec) +
                " is lossless and takes none";
        return false;
    }
    format.codec = codec;
    format.quality = quality;
    return true;
}

bool CheckCaptureSize(CaptureCodec codec, int width, int height, std::string &error)
{
    // H.264 in 4:2:0 pads odd sizes by one pixel.
    const int64_t w = codec == CaptureCodec::H264 ? (width + 1) / 2 * 2 : width;
    // Odd sizes round up and even ones stay: 1921 becomes 1922, and 1080 stays 1080.
    const int64_t h = codec == CaptureCodec::H264 ? (height + 1) / 2 * 2 : height;
    // ffmpeg's own bound on a picture (av_image_check_size): 8 bytes a pixel
    // with 128 pixels of margin each way must stay below 2 GiB.
    if (width > 0 && height > 0 && (8 * w + 1024) * (h + 128) < INT_MAX)
        return true;
    error = "a " + std::to_string(width) + "x" + std::to_string(height) +
            " capture is larger than ffmpeg takes (about 268 million pixels with margins, such as 16384x16000)";
    return false;
}

} // namespace kelvane
