#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace morv
{
namespace audio
{
class IAudioDevice;
}
} // namespace morv

namespace kelvane
{

// The soundtrack's level over time, for the key editor's waveform: measured
// once, in a thread of its own, in spans of kSpanSeconds, then read by any
// thread. Ends its thread before it goes (the device must outlive it).
class SoundtrackLevels
{
public:
    static constexpr double kSpanSeconds = 0.005;

    SoundtrackLevels() = default;
    ~SoundtrackLevels();
    SoundtrackLevels(const SoundtrackLevels &) = delete;
    SoundtrackLevels &operator=(const SoundtrackLevels &) = delete;

    // Measures the encoded soundtrack with the device, in the background.
    void Start(morv::audio::IAudioDevice &device, std::vector<char> bytes);
    // Waits for the measure to end.
    void Stop();
    // The measure is done (and the spans below can be read).
    bool Ready() const { return ready_.load(std::memory_order_acquire); }
    // Milliseconds the measure took.
    double Milliseconds() const { return milliseconds_; }

    // One line of the waveform.
    struct Line
    {
        float peak; // the largest absolute sample, 0 to 1
        float rms;  // the root mean square, 0 to 1
    };
    // The lines of rowsPerLine rows each from row `from` up to row `to`, at
    // rowsPerSecond rows a second (silence past the sound's end), and the rows
    // of the onsets (the sound's strongest attacks) in [from, to). Empty
    // before Ready.
    std::vector<Line> Lines(double rowsPerSecond, int64_t from, int64_t to, int64_t rowsPerLine) const;
    std::vector<int64_t> OnsetRows(double rowsPerSecond, int64_t from, int64_t to) const;

    // Takes measured spans as they are (for tests and for Start).
    void Use(std::vector<float> peaks, std::vector<float> meanSquares);

private:
    std::vector<float> peaks_;
    std::vector<float> meanSquares_;
    // Span indexes where an attack starts.
    std::vector<int64_t> onsets_;
    std::thread thread_;
    std::atomic<bool> ready_{false};
    double milliseconds_ = 0.0;
};

// The spans where the sound's strongest attacks start: where the level (in
// dB, mean squares per span of spanSeconds) rises sharply above what it was
// just before, well above the sound's usual rises around it; at most one
// within 60 ms. For putting keys on the music's hits.
std::vector<int64_t> FindOnsets(const std::vector<float> &meanSquares, double spanSeconds);

} // namespace kelvane
