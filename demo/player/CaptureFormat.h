#pragma once

#include <string>

namespace kelvane
{

// What a capture writes, chosen by the output's name and the --codec option:
// H.264 video (.mp4, .mkv, .mov), lossless FFV1 video (.mkv) or numbered PNG
// frames in a directory (a path ending in "/").
enum class CaptureCodec
{
    H264,
    Ffv1,
    Png,
};

struct CaptureFormat
{
    CaptureCodec codec = CaptureCodec::H264;
    // Constant-quality factor of H.264 (0 lossless .. 51 worst); -1 for the default.
    int quality = -1;
};

// The default constant-quality factor of H.264: visually clean at veryfast.
constexpr int kDefaultH264Quality = 18;

// "h264", "ffv1" or "png"; false for any other name.
bool ParseCaptureCodec(const std::string &name, CaptureCodec &codec);
const char *CaptureCodecName(CaptureCodec codec);

// Picks the format for the output path: the codec given (empty: H.264 for a
// file, PNG for a directory) must fit the path's extension. False with a
// one-line reason, saying what is accepted, when it does not.
bool ResolveCaptureFormat(const std::string &path, const std::string &codecName, int quality, CaptureFormat &format,
                          std::string &error);

// Whether ffmpeg takes frames of that size for the codec (it refuses frames
// whose buffers would pass 2 GiB, and H.264 pads odd sizes to even ones);
// false with a one-line reason.
bool CheckCaptureSize(CaptureCodec codec, int width, int height, std::string &error);

} // namespace kelvane
