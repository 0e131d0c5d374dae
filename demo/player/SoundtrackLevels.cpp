/*
 * Measures a soundtrack's level in 5 ms spans on a background thread and finds the spans where
 * hits start. Start hands the encoded bytes to the device's MeasureLevels and trims the buffers to
 * what was filled. Use then stores the peaks and mean squares, runs FindOnsets, and sets ready_
 * with release semantics, so readers that see Ready also see the finished vectors. Lines and
 * OnsetRows map spans onto editor rows, and both return empty results before Ready. Stop and the
 * destructor join the thread, and Start calls Stop first, so only one measure runs at a time.
 */
#include "SoundtrackLevels.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <morv/Audio.h>

namespace kelvane
{

namespace
{

double Decibels(float meanSquare)
{
    // The 1e-10 floor keeps silence finite: 0 gives -100 dB instead of minus infinity, and a
    // full-scale mean square of 1 gives about 0 dB.
    return 10.0 * std::log10(static_cast<double>(meanSquare) + 1e-10);
}

} // namespace

std::vector<int64_t> FindOnsets(const std::vector<float> &meanSquares, double spanSeconds)
{
    const int64_t count = static_cast<int64_t>(meanSquares.size());
    std::vector<double> level(meanSquares.size());
    for (int64_t i = 0; i < count; ++i)
        level[i] = Decibels(meanSquares[i]);
    // How far the level rises over the loudest of the 20 ms before: an
    // attack, not a note's slow swell.
    const int64_t before = std::max<int64_t>(1, std::llround(0.02 / spanSeconds));
    // Before the sound, silence: a hit on its first sample is an attack too.
    std::vector<double> rise(meanSquares.size(), 0.0);
    for (int64_t i = 0; i < count; ++i)
    {
        // The look-back starts at the -100 dB silence floor. So span 0 at -20 dB has a rise of 80
        // dB, and a span whose window is empty is compared only with silence.
        double previous = Decibels(0.0f);
        for (int64_t j = std::max<int64_t>(0, i - before); j < i; ++j)
            previous = std::max(previous, level[j]);
        rise[i] = std::max(0.0, level[i] - previous);
    }
    // Strong: 6 dB over the rises of the second around it (their mean), and
    // not a rise in near silence (below -50 dBFS).
    const int64_t around = std::max<int64_t>(1, std::llround(0.5 / spanSeconds));
    const int64_t apart = std::max<int64_t>(1, std::llround(0.06 / spanSeconds));
    // Prefix sums of the rises make each window's mean an O(1) subtraction: sums[high] -
    // sums[low].
    std::vector<double> sums(meanSquares.size() + 1, 0.0);
    for (int64_t i = 0; i < count; ++i)
        sums[i + 1] = sums[i] + rise[i];
    std::vector<int64_t> onsets;
    for (int64_t i = 0; i < count; ++i)
    {
        if (rise[i] < 6.0 || level[i] < -50.0)
            continue;
        const int64_t low = std::max<int64_t>(0, i - around), high = std::min(count, i + around + 1);
        // Near the start or end, the window is clipped, so the mean covers fewer spans.
        const double mean = (sums[high] - sums[low]) / static_cast<double>(high - low);
        if (rise[i] < mean + 6.0)
            continue;
        // The largest rise of its neighbourhood only.
        bool largest = true;
        for (int64_t j = std::max<int64_t>(0, i - apart); j < std::min(count, i + apart + 1) && largest; ++j)
            largest = j == i || rise[j] < rise[i] || (rise[j] == rise[i] && j > i);
        // Onsets also keep at least apart spans from the previous accepted onset, which gives at
        // most one per 60 ms.
        if (largest && (onsets.empty() || i - onsets.back() >= apart))
            onsets.push_back(i);
    }
    return onsets;
}

SoundtrackLevels::~SoundtrackLevels()
{
    Stop();
}

void SoundtrackLevels::Start(morv::audio::IAudioDevice &device, std::vector<char> bytes)
{
    Stop();
    // The bytes are moved into the thread while the device is captured by reference. That is why
    // the destructor's join must happen before the device goes.
    thread_ = std::thread([this, &device, bytes = std::move(bytes)] {
        const auto start = std::chrono::steady_clock::now();
        // Spans enough for the longest soundtrack the player takes (2 GiB of
        // 8 kHz 8-bit mono lasts 75 hours): what decodes fills them.
        const double seconds = static_cast<double>(bytes.size()) / 8000.0 + 1.0;
        const size_t spans = static_cast<size_t>(std::min(seconds / kSpanSeconds, 64.0 * 1024 * 1024));
        std::vector<float> peaks(spans), squares(spans);
        const int filled =
            device.MeasureLevels(bytes.data(), static_cast<int>(bytes.size()), static_cast<float>(kSpanSeconds),
                                 peaks.data(), squares.data(), static_cast<int>(spans));
        // A negative fill count is treated as zero spans, which leaves silence.
        peaks.resize(static_cast<size_t>(std::max(0, filled)));
        squares.resize(peaks.size());
        peaks.shrink_to_fit();
        squares.shrink_to_fit();
        // milliseconds_ is written before Use sets ready_, so a reader that has seen Ready also
        // sees this value.
        milliseconds_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Use(std::move(peaks), std::move(squares));
    });
}

void SoundtrackLevels::Stop()
{
    if (thread_.joinable())
        thread_.join();
}

void SoundtrackLevels::Use(std::vector<float> peaks, std::vector<float> meanSquares)
{
    peaks_ = std::move(peaks);
    meanSquares_ = std::move(meanSquares);
    onsets_ = FindOnsets(meanSquares_, kSpanSeconds);
    // This release store pairs with the acquire load in Ready. It must come after all three
    // vectors are assigned.
    ready_.store(true, std::memory_order_release);
}

std::vector<SoundtrackLevels::Line> SoundtrackLevels::Lines(double rowsPerSecond, int64_t from, int64_t to,
                                                            int64_t rowsPerLine) const
{
    std::vector<Line> lines;
    if (!Ready() || !(rowsPerSecond > 0.0) || rowsPerLine <= 0 || to <= from)
        return lines;
    const int64_t spans = static_cast<int64_t>(peaks_.size());
    // At 8 rows a second with 5 ms spans, spansPerRow is 25.
    const double spansPerRow = 1.0 / (rowsPerSecond * kSpanSeconds);
    for (int64_t row = from; row < to; row += rowsPerLine)
    {
        const int64_t first = std::max<int64_t>(0, std::llround(static_cast<double>(row) * spansPerRow));
        const int64_t last = std::llround(static_cast<double>(std::min(row + rowsPerLine, to)) * spansPerRow);
        // Each line covers at least one span. Rows past the sound's end give end <= first, which
        // yields peak 0 and rms 0.
        const int64_t end = std::min<int64_t>(spans, std::max<int64_t>(first + 1, last));
        float peak = 0.0f;
        double sum = 0.0;
        for (int64_t span = first; span < end; ++span)
        {
            peak = std::max(peak, peaks_[span]);
            sum += meanSquares_[span];
        }
        // The rms is capped at 1 to stay within the Line range.
        const double rms = end > first ? std::sqrt(sum / static_cast<double>(end - first)) : 0.0;
        lines.push_back({peak, static_cast<float>(std::min(rms, 1.0))});
    }
    return lines;
}

std::vector<int64_t> SoundtrackLevels::OnsetRows(double rowsPerSecond, int64_t from, int64_t to) const
{
    std::vector<int64_t> rows;
    if (!Ready() || !(rowsPerSecond > 0.0))
        return rows;
    for (int64_t span : onsets_)
    {
        const int64_t row = std::llround(static_cast<double>(span) * kSpanSeconds * rowsPerSecond);
        // Onsets are ascending, so rows are ascending too, and checking only the last row is
        // enough to drop two onsets that round to the same row.
        if (row >= from && row < to && (rows.empty() || rows.back() != row))
            rows.push_back(row);
    }
    return rows;
}

} // namespace kelvane
