#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morv
{
namespace sound
{

// Where a channel of a sound file is meant to be heard.
enum class ESpeaker
{
    Mono,
    FrontLeft,
    FrontRight,
    FrontCenter,
    LowFrequency,
    BackLeft,
    BackRight,
    BackCenter,
    SideLeft,
    SideRight,
    Unknown,
};

// An encoded sound file, decoded piece by piece into float frames at its own
// rate with all its channels interleaved. One user at a time.
class SoundSource
{
public:
    virtual ~SoundSource() = default;
    virtual int Rate() const = 0;
    // One entry per channel, in the order of the decoded frames.
    virtual const std::vector<ESpeaker> &Speakers() const = 0;
    // Frames that decode, from the start to the end.
    virtual std::int64_t Frames() const = 0;
    // Continues decoding at the given frame; false when the source cannot go there.
    virtual bool Seek(std::int64_t frame) = 0;
    // Decodes up to count frames; 0 at the end.
    virtual std::size_t Read(float *frames, std::size_t count) = 0;
};

// MP3 (MPEG audio layers 1 to 3) through libmpg123, counted by decoding it
// once, since the frame count that headers give is an estimate. Null, with
// the reason, when the bytes are no MPEG audio.
std::unique_ptr<SoundSource> OpenMpegSource(const std::vector<unsigned char> &bytes, std::string &error);
// Whatever else libsndfile reads (WAV, FLAC, Ogg Vorbis and Opus, AIFF, ...).
std::unique_ptr<SoundSource> OpenSndfileSource(const std::vector<unsigned char> &bytes, std::string &error);
// True when the bytes begin like MPEG audio: an ID3v2 tag or a frame header.
bool LooksLikeMpeg(const std::vector<unsigned char> &bytes);

} // namespace sound
} // namespace morv
