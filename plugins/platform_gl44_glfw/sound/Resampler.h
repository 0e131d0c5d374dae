#pragma once

#include <cstddef>
#include <string>

struct soxr;

namespace morv
{
namespace sound
{

// Converts stereo float frames from one rate to another with libsoxr: flat
// within 0.01 dB to 97 % of the lower Nyquist frequency, images and aliases
// over 120 dB down, linear phase, its delay taken out (the first output frame
// is the first input frame's time). Not thread-safe.
class Resampler
{
public:
    Resampler(double fromRate, double toRate);
    ~Resampler();
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;

    // False, with libsoxr's reason, when it could not be made.
    bool Ready(std::string &error) const;
    // Converts up to inputFrames, writing up to outputFrames; consumed tells
    // how many input frames it took. Returns the frames written.
    std::size_t Process(const float *input, std::size_t inputFrames, std::size_t &consumed, float *output,
                        std::size_t outputFrames);
    // After the last input: gives out what is still held back; 0 when nothing is left.
    std::size_t Flush(float *output, std::size_t outputFrames);
    // Forgets everything before (a seek).
    void Reset();

private:
    soxr *soxr_ = nullptr;
    std::string error_;
};

} // namespace sound
} // namespace morv
