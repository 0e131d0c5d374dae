/*
 * Decodes a sound to stereo and cuts it into spans of a fixed length, keeping each span's peak and
 * mean square, both clamped to 1.
 */
#include "SoundLevels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "SoundDecoder.h"

namespace morv
{
namespace sound
{

int MeasureLevels(std::vector<unsigned char> bytes, float spanSeconds, float *peaks, float *meanSquares, int count)
{
    if (!(spanSeconds > 0.0f) || count <= 0 || peaks == nullptr || meanSquares == nullptr)
        return 0;
    // At the file's own rate, without the resampler's cost.
    std::string error;
    SoundDecoder decoder(std::move(bytes), SoundDecoder::kSourceRate);
    if (!decoder.Open(error))
        return 0;
    const int rate = decoder.SourceRate();
    if (rate <= 0)
        return 0;
    // Kept fractional: at 0.01 s and 44100 Hz a span holds 441 frames and span k ends before frame
    // (k + 1) * 441, so rounding never accumulates.
    const double framesPerSpan = static_cast<double>(spanSeconds) * rate;
    if (!(framesPerSpan >= 1.0))
        return 0;

    std::vector<float> stereo(8192 * 2);
    int span = 0;
    double spanEnd = framesPerSpan;
    double sum = 0.0;
    float peak = 0.0f;
    long inSpan = 0;
    long frame = 0;
    auto close = [&] {
        peaks[span] = std::min(peak, 1.0f);
        // Divides by twice the frames because left and right squares are summed together.
        meanSquares[span] = inSpan > 0 ? static_cast<float>(std::min(sum / (2.0 * inSpan), 1.0)) : 0.0f;
        ++span;
        sum = 0.0;
        peak = 0.0f;
        inSpan = 0;
        spanEnd = (span + 1) * framesPerSpan;
    };
    for (;;)
    {
        const size_t read = decoder.Read(stereo.data(), stereo.size() / 2);
        if (read == 0)
            break;
        for (size_t i = 0; i < read && span < count; ++i, ++frame)
        {
            // A span closes at the first frame past its end, so it is stored only once a frame of
            // the next span arrives or the data ends.
            if (frame >= spanEnd)
                close();
            if (span >= count)
                break;
            const float left = stereo[2 * i];
            const float right = stereo[2 * i + 1];
            peak = std::max(peak, std::max(std::fabs(left), std::fabs(right)));
            sum += static_cast<double>(left) * left + static_cast<double>(right) * right;
            ++inSpan;
        }
        if (span >= count)
            break;
    }
    // The last, partial span counts too.
    if (inSpan > 0 && span < count)
        close();
    return span;
}

} // namespace sound
} // namespace morv
