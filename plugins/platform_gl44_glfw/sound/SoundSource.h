#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// The encoded sound within a file's bytes (tags and leading bytes skipped);
// the bytes outlive every source made from them.
struct SoundBytes
{
    const unsigned char *data = nullptr;
    std::size_t size = 0;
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
    // Frames that decode, from the first sample to the last decodable one;
    // never more than the data holds.
    virtual std::int64_t Frames() const = 0;
    // Continues decoding at the given frame; false when the source cannot go there.
    virtual bool Seek(std::int64_t frame) = 0;
    // Decodes up to count frames; 0 at the end.
    virtual std::size_t Read(float *frames, std::size_t count) = 0;
    // What a listener should be told about how the file plays (a channel
    // layout that had to be guessed); empty when nothing.
    virtual std::string Notice() const { return {}; }
};

// The order of a file's channels when it does not say: the WAVE order, or the
// Vorbis order (also Opus's) for up to 8 channels. Beyond 8 only the first two
// have a place (the front pair).
std::vector<ESpeaker> StandardSpeakers(int channels, bool vorbisOrder);
// The channels of a WAVE channel mask (also WavPack's and Core Audio's
// bitmap), in the order of its bits; empty when the mask does not place each
// of the channels.
std::vector<ESpeaker> SpeakersOfWaveMask(unsigned mask, int channels);
// "5.1 (front left, front right, centre, LFE, back left, back right)".
std::string DescribeSpeakers(const std::vector<ESpeaker> &speakers);

// The frames a source really decodes when its header's count may be more than
// the data holds (a file cut short). countFrom(frame) seeks there and counts
// the frames that decode to the end, -1 when it cannot seek there;
// decodesAt(frame) seeks there and tells whether a frame decodes. Both leave
// the source usable. Checks the last `tail` frames of the claim and searches
// for the real end only when they do not decode.
std::int64_t MeasureDecodableFrames(std::int64_t claimed, std::int64_t tail,
                                    const std::function<std::int64_t(std::int64_t)> &countFrom,
                                    const std::function<bool(std::int64_t)> &decodesAt);

// MP3 (MPEG audio layers 1 to 3) through libmpg123, its length taken from a
// scan of every frame and checked by decoding its end. Null, with the reason,
// when the bytes are no MPEG audio.
std::unique_ptr<SoundSource> OpenMpegSource(SoundBytes bytes, std::string &error);
// Ogg Vorbis and Ogg Opus through libvorbis and libopus on an index of the
// file's pages: from the first sample to the last decodable one, chained
// streams one after another. Null, with the reason, when the stream is none of these.
std::unique_ptr<SoundSource> OpenOggSource(SoundBytes bytes, std::string &error);
// WavPack through libwavpack.
std::unique_ptr<SoundSource> OpenWavpackSource(SoundBytes bytes, std::string &error);
// Whatever else libsndfile reads (WAV, RF64, AIFF, FLAC, CAF, AU, ...).
std::unique_ptr<SoundSource> OpenSndfileSource(SoundBytes bytes, std::string &error);

} // namespace sound
} // namespace morv
