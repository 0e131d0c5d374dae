#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace morv
{
namespace sound
{

class SoundSource;

// Decodes an encoded sound file held in memory (WAV, Ogg Vorbis, FLAC, MP3 and
// whatever else libsndfile reads) piece by piece, as stereo float frames at the
// output's rate: every channel mixed down to stereo, other rates converted by a
// band-limited resampler. Not thread-safe: one user at a time.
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

    // Reads the header (an MP3 is decoded once, to count what plays); false,
    // with the reason in error, when the bytes are no sound it knows.
    bool Open(std::string &error);
    // Frames per second and frame count of the file itself.
    int SourceRate() const { return sourceRate_; }
    std::int64_t SourceFrames() const { return sourceFrames_; }
    // Frames at the output's rate that the whole file gives.
    std::int64_t OutputFrames() const { return outputFrames_; }
    // Continues decoding at the given frame of the file; false when the decoder cannot seek there.
    bool Seek(std::int64_t sourceFrame);
    // Decodes up to count frames at the output rate into stereo; fewer only at the end.
    std::size_t Read(float *stereo, std::size_t count);

private:
    // Decodes source frames and mixes them to stereo into mixed_; false at the end.
    bool Refill();
    // Reads count frames straight from mixed_.
    std::size_t ReadSameRate(float *stereo, std::size_t count);
    std::size_t ReadResampled(float *stereo, std::size_t count);

    std::vector<unsigned char> bytes_;
    std::unique_ptr<SoundSource> source_;
    int outputRate_;
    int sourceRate_ = 0;
    std::size_t channels_ = 0;
    std::int64_t sourceFrames_ = 0;
    std::int64_t outputFrames_ = 0;
    // Per channel, its share of the left and of the right output.
    std::vector<float> toLeft_;
    std::vector<float> toRight_;

    // Source frames as decoded, then mixed to stereo.
    std::vector<float> decoded_;
    std::vector<float> mixed_;
    std::size_t mixedFrames_ = 0;
    std::size_t mixedNext_ = 0;
    bool sourceDone_ = false;

    // Resampling; outputDone_ counts the output frames handed out since the start.
    SRC_STATE *resampler_ = nullptr;
    double ratio_ = 1.0;
    std::int64_t outputDone_ = 0;
    bool flushed_ = false;
};

} // namespace sound
} // namespace morv
