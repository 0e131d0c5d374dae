// One frame of a heavy presentation: 1,000 bound tracks of 1,000 keys each,
// evaluated at rows that advance as the music plays at 60 frames per second.
// Reported per binding: the goal is under 50 ns.
#include "BenchSupport.h"
#include "sync/Timeline.h"
#include "sync/TrackFile.h"
#include "sync/TrackName.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr int kTracks = 1000;
constexpr int kKeys = 1000;

// Track files in a temporary working directory, removed at exit.
class TrackFiles
{
public:
    TrackFiles()
    {
        path_ = MakeTemporaryDirectory("syncbench");
        if (path_.empty())
            std::abort();
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
        std::mt19937 random(11);
        for (int t = 0; t < kTracks; ++t)
        {
            std::vector<Keyframe> keys;
            int32_t row = static_cast<int32_t>(random() % 16);
            for (int k = 0; k < kKeys; ++k)
            {
                keys.push_back(
                    {row, static_cast<float>(random() % 2000) / 10.0f, static_cast<KeyInterpolation>(random() % 4)});
                row += 1 + static_cast<int32_t>(random() % 31);
            }
            std::string file;
            TrackFileName(".-2Fsync-2F", Name(t), file);
            const std::vector<unsigned char> bytes = WriteTrackFile(keys);
            std::FILE *out = std::fopen(file.c_str(), "wb");
            if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
                std::abort();
            std::fclose(out);
        }
    }

    ~TrackFiles()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(path_);
    }

    static std::string Name(int t) { return "[scene" + std::to_string(t % 10) + "] entity" + std::to_string(t) + ".x"; }

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// Played forward at 60 frames a second; with seeks (state.range(0) = 1), a
// jump to a random row every second of frames, as an author's seeks are.
void BM_UpdateBindings(benchmark::State &state)
{
    const bool seeks = state.range(0) != 0;
    std::mt19937 random(7);
    TrackFiles files;
    Timeline timeline(140.0f, nullptr);
    std::vector<float> targets(kTracks);
    for (int t = 0; t < kTracks; ++t)
        timeline.BindValue(TrackFiles::Name(t), &targets[static_cast<size_t>(t)]);
    // The first frame loads the tracks; it is not what is measured.
    timeline.UpdateBindings(0.0f);

    const float rowsPerFrame = timeline.RowRate() / 60.0f;
    float row = 0.0f;
    long frames = 0;
    for (auto _ : state)
    {
        timeline.UpdateBindings(row);
        benchmark::DoNotOptimize(targets.data());
        benchmark::ClobberMemory();
        row += rowsPerFrame;
        if (row > 16000.0f)
            row = 0.0f;
        if (seeks && ++frames % 60 == 0)
            row = static_cast<float>(random() % 16000);
    }
    // Seconds per binding, shown with an SI prefix ("25n" is 25 ns).
    state.counters["per_binding"] =
        benchmark::Counter(kTracks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateBindings)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
