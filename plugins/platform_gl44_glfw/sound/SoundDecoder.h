#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PeakLimiter.h"

namespace morv
{
namespace sound
{

class Resampler;
class SoundSource;

// Decodes an encoded sound file held in memory (WAV, AIFF, FLAC, Ogg Vorbis
// and Opus, MP3, WavPack and whatever else libsndfile reads) piece by piece,
// as stereo float frames at the output's rate: from the file's first sample to
// its last decodable one, every channel mixed down to stereo (kept within full
// scale by a limiter), other rates converted by a band-limited resampler.
// Not thread-safe: one user at a time.
class SoundDecoder
{
public:
    // An output rate that is the file's own: nothing is resampled.
    static constexpr int kSourceRate = 0;

    // Takes the file's bytes; decodes nothing yet.
    SoundDecoder(std::vector<unsigned char> bytes, int outputRate);
    ~SoundDecoder();
    SoundDecoder(const SoundDecoder &) = delete;
    SoundDecoder &operator=(const SoundDecoder &) = delete;

    // Recognises the format (ID3v2 tags in front and bytes before MPEG audio
    // skipped) and measures what decodes; false, with the reason in error,
    // when the bytes are no sound that plays.
    bool Open(std::string &error);
    // What a listener should be told about how the file plays (a guessed
    // channel layout, chained streams left out); empty when nothing.
    const std::string &Notice() const { return notice_; }
    // Frames per second and decodable frame count of the file itself.
    int SourceRate() const { return sourceRate_; }
    std::int64_t SourceFrames() const { return sourceFrames_; }
    // Frames at the output's rate that the whole file gives.
    std::int64_t OutputFrames() const { return outputFrames_; }
    // Continues decoding at the given frame of the file; false when the decoder cannot seek there.
    bool Seek(std::int64_t sourceFrame);
    // Decodes up to count frames at the output rate into stereo; fewer only at the end.
    std::size_t Read(float *stereo, std::size_t count);

private:
    // Decodes the next source frames and mixes them to stereo; 0 at the end.
    // A source that stops short of its length is filled out with silence.
    std::size_t DecodeAndMix(float *stereo);
    // The block decoded ahead becomes the current one, limited with the next in view; false at the end.
    bool Refill();
    // Starts the blocks over at sourceNext_.
    void Prime();
    std::size_t ReadSameRate(float *stereo, std::size_t count);
    std::size_t ReadResampled(float *stereo, std::size_t count);

    std::vector<unsigned char> bytes_;
    std::unique_ptr<SoundSource> source_;
    int outputRate_;
    int sourceRate_ = 0;
    std::size_t channels_ = 0;
    std::int64_t sourceFrames_ = 0;
    std::int64_t outputFrames_ = 0;
    std::string notice_;
    // Per channel, its share of the left and of the right output.
    std::vector<float> toLeft_;
    std::vector<float> toRight_;
    bool straightStereo_ = false;

    // Source frames as decoded; then stereo blocks: the current one, handed
    // out from currentNext_, and the one after it.
    std::vector<float> decoded_;
    std::int64_t sourceNext_ = 0;
    std::vector<float> current_;
    std::size_t currentFrames_ = 0;
    std::size_t currentNext_ = 0;
    std::vector<float> ahead_;
    std::size_t aheadFrames_ = 0;
    // At the file's rate once it is open.
    PeakLimiter limiter_{44100};

    // Resampling; outputDone_ counts the output frames handed out since the start.
    std::unique_ptr<Resampler> resampler_;
    std::int64_t outputDone_ = 0;
    bool flushed_ = false;
};

} // namespace sound
} // namespace morv
