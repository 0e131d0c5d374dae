#include "Resampler.h"

#include <soxr.h>

namespace morv
{
namespace sound
{

// libsoxr's high quality (20 bits: images and aliases ~120 dB down) with the
// passband widened from its 91 % to 97 %: energy near the top of a low-rate
// file keeps its level, for a longer filter that still costs far less than
// libsamplerate's medium converter.
Resampler::Resampler(double fromRate, double toRate)
{
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    quality.passband_end = 0.97;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(fromRate, toRate, 2, &error, &io, &quality, &runtime);
    if (!soxr_)
        error_ = error ? error : "libsoxr refused the rates";
}

Resampler::~Resampler()
{
    if (soxr_)
        soxr_delete(soxr_);
}

bool Resampler::Ready(std::string &error) const
{
    if (soxr_)
        return true;
    error = "no resampler: " + error_;
    return false;
}

std::size_t Resampler::Process(const float *input, std::size_t inputFrames, std::size_t &consumed, float *output,
                               std::size_t outputFrames)
{
    std::size_t written = 0;
    consumed = 0;
    // With no input libsoxr would take it as the end.
    if (inputFrames == 0)
        return 0;
    soxr_process(soxr_, input, inputFrames, &consumed, output, outputFrames, &written);
    return written;
}

std::size_t Resampler::Flush(float *output, std::size_t outputFrames)
{
    std::size_t written = 0;
    soxr_process(soxr_, nullptr, 0, nullptr, output, outputFrames, &written);
    return written;
}

void Resampler::Reset()
{
    soxr_clear(soxr_);
}

} // namespace sound
} // namespace morv
