// Opening a 10-minute soundtrack, its decodable length measured, in each
// format a show may use: what a player waits for before the music can start.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "SoundDecoder.h"

namespace
{

constexpr int kOutputRate = 44100;

// Ten minutes of music-like stereo at 44.1 kHz (chords that move, a pulse,
// some noise), encoded by ffmpeg with the given options into name.
const std::vector<unsigned char> &TenMinutes(const std::string &name, const std::string &options)
{
    // Cached by file name, so each format is encoded only once per process however many times its
    // benchmark runs.
    static std::map<std::string, std::vector<unsigned char>> s_files_;
    auto found = s_files_.find(name);
    if (found != s_files_.end())
        return found->second;
    // The entry is created before encoding, so a failed encode caches an empty vector and later
    // calls return it without retrying. References into a std::map stay valid as entries are
    // added, so the returned reference stays good.
    std::vector<unsigned char> &bytes = s_files_[name];
    const std::filesystem::path directory = MakeTemporaryDirectory("morv-bench-open");
    if (directory.empty())
        return bytes;
    const std::string path = (directory / name).string();
    // Two channel expressions separated by "|": chords that step up 20 Hz every 2 s, plus a pulse
    // sounding for 0.1 s of every 0.5 s on the left; 600 s at 44.1 kHz.
    const std::string music = "aevalsrc='0.2*sin(2*PI*(220+20*floor(t/2))*t)+0.1*sin(2*PI*330*t)*lt(mod(t,0.5),0.1)"
                              "|0.2*sin(2*PI*(277+20*floor(t/2))*t)+0.1*sin(2*PI*440*t)':s=44100:d=600";
    // amix with normalize=0 adds the quiet noise to the music without scaling both down; options
    // picks the codec.
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i " + ShellQuoted(music) +
        " -f lavfi -i 'anoisesrc=a=0.02:d=600:r=44100' -filter_complex amix=inputs=2:normalize=0 " + options + " " +
        ShellQuoted(path);
    // On a nonzero exit bytes stays empty, and Open reports the skip.
    if (std::system(command.c_str()) == 0)
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The directory and the encoded file go whatever the outcome; only the cached bytes remain.
    std::filesystem::remove_all(directory);
    return bytes;
}

void Open(benchmark::State &state, const std::vector<unsigned char> &bytes)
{
    if (bytes.empty())
    {
        state.SkipWithError("ffmpeg could not make the file");
        return;
    }
    for (auto _ : state)
    {
        // The stream's copy of the bytes is not part of opening them.
        state.PauseTiming();
        // The decoder takes its bytes by move, so each iteration needs a fresh copy, made while
        // the timer is paused.
        std::vector<unsigned char> copy = bytes;
        state.ResumeTiming();
        morv::sound::SoundDecoder decoder(std::move(copy), kOutputRate);
        std::string error;
        if (!decoder.Open(error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        // Reading the length found while opening keeps the open from being optimised away.
        benchmark::DoNotOptimize(decoder.OutputFrames());
    }
    // Records the length of the music opened, 600 s, beside the time taken.
    state.counters["seconds"] = 600;
}

void BM_OpenTenMinutesWav(benchmark::State &state)
{
    Open(state, TenMinutes("music.wav", "-c:a pcm_s16le"));
}
void BM_OpenTenMinutesFlac(benchmark::State &state)
{
    Open(state, TenMinutes("music.flac", "-c:a flac"));
}
void BM_OpenTenMinutesOggVorbis(benchmark::State &state)
{
    Open(state, TenMinutes("music.ogg", "-c:a libvorbis -q:a 5"));
}
void BM_OpenTenMinutesOpus(benchmark::State &state)
{
    Open(state, TenMinutes("music.opus", "-c:a libopus -b:a 128k"));
}
void BM_OpenTenMinutesMp3(benchmark::State &state)
{
    Open(state, TenMinutes("music.mp3", "-c:a libmp3lame -b:a 192k"));
}
void BM_OpenTenMinutesWavPack(benchmark::State &state)
{
    Open(state, TenMinutes("music.wv", "-c:a wavpack"));
}

} // namespace

BENCHMARK(BM_OpenTenMinutesWav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinutesFlac)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinutesOggVorbis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinutesOpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinutesMp3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTenMinutesWavPack)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
