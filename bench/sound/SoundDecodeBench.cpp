// Decoding a soundtrack to stereo at the output's 44.1 kHz, per second of
// music, on one core: as it comes, resampled from 48 and 22.05 kHz, mixed down
// from 5.1, and MP3. And the resampler alone against the linear interpolation
// it replaced, per second of 44.1 kHz stereo output.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>
#include <vector>

#include "Resampler.h"
#include "SoundDecoder.h"

namespace
{

// Every generated WAV and MP3 lasts this long, and Decode multiplies its item count by it so that
// the rate reads as seconds of music; 20 s at 48 kHz is 960,000 frames.
constexpr double kSeconds = 20.0;
// The rate the decoder is asked to output and the resampler's target; the output buffers of both
// resampling benchmarks are sized from it.
constexpr int kOutputRate = 44100;

// A file that cannot be opened yields an empty vector, which Decode reports as a skipped
// benchmark.
std::vector<unsigned char> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// The process id in the name keeps two concurrent runs from writing the same scratch file.
std::string TempPath(const char *name)
{
    return std::string("/tmp/morv-bench-sound-") + std::to_string(::getpid()) + "-" + name;
}

// Music-like content: a few tones in every channel, 16-bit as most files are.
std::vector<unsigned char> MakeWav(int rate, int channels)
{
    const std::string path = TempPath("in.wav");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Frames per channel: 48000 × 20 = 960,000, so the interleaved buffer for 5.1 holds 5,760,000
    // floats.
    const long frames = long(rate * kSeconds);
    std::vector<float> data(std::size_t(frames) * std::size_t(channels));
    // The first tone's frequency grows with the channel number, so channels differ; the last tone
    // is shared by all of them.
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(f * channels + c)] =
                float(0.2 * std::sin(0.031 * f * (c + 1)) + 0.1 * std::sin(0.27 * f + c) + 0.05 * std::sin(0.9 * f));
    // sf_writef_float counts frames, not samples; libsndfile converts the floats to the 16-bit PCM
    // chosen in info.format.
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
    // The file is read back into memory and deleted, so the benchmark decodes from bytes, not from
    // disk.
    std::vector<unsigned char> bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

std::vector<unsigned char> MakeMp3()
{
    const std::string path = TempPath("in.mp3");
    // The sine is generated at 44.1 kHz, written as two channels and encoded at 192 kbit/s.
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:duration=" + std::to_string(kSeconds) +
        ":sample_rate=44100' -ac 2 -b:a 192k " + path;
    // A nonzero exit, including when ffmpeg is not installed, gives an empty vector that Decode
    // turns into a skip.
    if (std::system(command.c_str()) != 0)
        return {};
    std::vector<unsigned char> bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

// Opens the file and decodes all of it; the time is per second of music.
void Decode(benchmark::State &state, const std::vector<unsigned char> &bytes)
{
    if (bytes.empty())
    {
        state.SkipWithError("could not make the file");
        return;
    }
    // Read counts stereo frames, so 2048 frames need 2048 × 2 interleaved floats.
    std::vector<float> out(2048 * 2);
    for (auto _ : state)
    {
        // The decoder is built and opened inside the timed loop, so each iteration includes
        // opening the file as well as decoding it.
        morv::sound::SoundDecoder decoder(bytes, kOutputRate);
        std::string error;
        if (!decoder.Open(error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        std::size_t frames = 0;
        std::size_t got;
        // Read returns the frames it wrote; 0 ends the stream and the loop.
        while ((got = decoder.Read(out.data(), 2048)) > 0)
            frames += got;
        // Keeping the total alive stops the reads from being optimised away.
        benchmark::DoNotOptimize(frames);
    }
    // Each iteration decodes kSeconds of music, so items per second is seconds of music decoded
    // per second of wall time.
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSeconds));
}

void BM_Wav44100Stereo(benchmark::State &state)
{
    // A static local: the file is made once, on the first run of this benchmark, and reused by
    // later runs.
    static const std::vector<unsigned char> bytes = MakeWav(44100, 2);
    Decode(state, bytes);
}
void BM_Wav48000Stereo(benchmark::State &state)
{
    static const std::vector<unsigned char> bytes = MakeWav(48000, 2);
    Decode(state, bytes);
}
void BM_Wav22050Mono(benchmark::State &state)
{
    static const std::vector<unsigned char> bytes = MakeWav(22050, 1);
    Decode(state, bytes);
}
void BM_Wav48000Surround51(benchmark::State &state)
{
    static const std::vector<unsigned char> bytes = MakeWav(48000, 6);
    Decode(state, bytes);
}
void BM_Mp3(benchmark::State &state)
{
    static const std::vector<unsigned char> bytes = MakeMp3();
    Decode(state, bytes);
}

// One second of music-like stereo at the given rate.
std::vector<float> Stereo(int rate)
{
    // One second per channel: at 48000 this is 96,000 interleaved floats.
    std::vector<float> frames(std::size_t(rate) * 2);
    for (std::size_t f = 0; f < std::size_t(rate); ++f)
        for (std::size_t c = 0; c < 2; ++c)
            frames[f * 2 + c] =
                float(0.3 * std::sin(0.031 * double(f) * double(c + 1)) + 0.1 * std::sin(0.27 * double(f)));
    return frames;
}

// The resampler as the decoder drives it: blocks of 1024 source frames.
void BM_Resampler(benchmark::State &state)
{
    // The source rate, 48000 or 22050, as registered below.
    const int rate = int(state.range(0));
    const std::vector<float> input = Stereo(rate);
    // One second of output plus 1024 frames of headroom for what Flush drains; 45,124 frames in
    // all.
    std::vector<float> output(std::size_t(kOutputRate + 1024) * 2);
    morv::sound::Resampler resampler(rate, kOutputRate);
    for (auto _ : state)
    {
        // Reset clears the previous iteration's tail, so every iteration starts from the same
        // state.
        resampler.Reset();
        std::size_t written = 0;
        // Blocks of at most 1024 frames: 22050 gives 21 full blocks and one of 546, and 48000
        // gives 46 blocks and one of 896. next advances by what Process reports as consumed, and
        // ×2 steps over the stereo pairs.
        for (std::size_t next = 0; next < std::size_t(rate);)
        {
            std::size_t consumed = 0;
            written += resampler.Process(input.data() + next * 2, std::min<std::size_t>(1024, std::size_t(rate) - next),
                                         consumed, output.data() + written * 2, output.size() / 2 - written);
            next += consumed;
        }
        // Flush is called until it returns 0, draining the frames still held back by the filter.
        while (std::size_t flushed = resampler.Flush(output.data() + written * 2, output.size() / 2 - written))
            written += flushed;
        benchmark::DoNotOptimize(output.data());
    }
    // One iteration is one second of 44.1 kHz output, matching BM_LinearInterpolation's items for
    // comparison.
    state.SetItemsProcessed(state.iterations());
}

// The linear interpolation the band-limited resampler replaced (aliases
// 20 dB down at best), frame by frame as it was.
void BM_LinearInterpolation(benchmark::State &state)
{
    const int rate = int(state.range(0));
    const std::vector<float> input = Stereo(rate);
    std::vector<float> output(std::size_t(kOutputRate + 1024) * 2);
    // Source frames per output frame: 48000 / 44100 ≈ 1.088, and 22050 / 44100 = 0.5.
    const double step = double(rate) / kOutputRate;
    for (auto _ : state)
    {
        // phase is the output position between previous (frame next − 1) and following (frame
        // next), starting at frame 0.
        double phase = 0.0;
        std::size_t next = 1;
        float previous[2] = {input[0], input[1]};
        float following[2] = {input[2], input[3]};
        std::size_t done = 0;
        for (; done < std::size_t(kOutputRate); ++done)
        {
            // Slides the pair forward while phase is past the following frame; a step above 1 can
            // slide more than once per output frame.
            while (phase >= 1.0)
            {
                previous[0] = following[0];
                previous[1] = following[1];
                // Past the last source frame nothing more can be interpolated, and the check after
                // the loop stops the output there.
                if (++next >= std::size_t(rate))
                    break;
                following[0] = input[next * 2];
                following[1] = input[next * 2 + 1];
                phase -= 1.0;
            }
            if (next >= std::size_t(rate))
                break;
            // t weights the following frame. With a step of 0.5 from 22050, t alternates 0 and
            // 0.5, giving every source frame and the midpoints between them.
            const float t = float(phase);
            output[done * 2] = previous[0] + (following[0] - previous[0]) * t;
            output[done * 2 + 1] = previous[1] + (following[1] - previous[1]) * t;
            phase += step;
        }
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Both resampling benchmarks run at the two source rates that the decode benchmarks resample from.
BENCHMARK(BM_Resampler)->Arg(48000)->Arg(22050)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinearInterpolation)->Arg(48000)->Arg(22050)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav44100Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav48000Stereo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav22050Mono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wav48000Surround51)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
