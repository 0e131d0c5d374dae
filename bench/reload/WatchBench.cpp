// Live reload's file watcher on a run directory whose data/ holds a tree of
// many directories (generated files): the time to watch the tree, and the
// time from a new directory and an edit of data/kelvane.scenes to the edit
// being seen (the watcher looks at the tree anew for the directory). An edit
// not seen within two seconds counts as not seen at all ("seen" 0); a
// watcher that still reports changes half a second after the last one
// (its queue overflowing again and again) is not calm ("calm" 0), and a
// reload would wait for it for ever.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include "FileWatcher.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A run directory with data/kelvane.scenes and count directories below data/generated.
fs::path MakeTree(int count)
{
    const fs::path root =
        fs::temp_directory_path() / ("morv-watch-bench-" + std::to_string(getpid()) + "-" + std::to_string(count));
    fs::remove_all(root);
    fs::create_directories(root / "data/generated");
    std::ofstream(root / "data/kelvane.scenes") << "[scenes]\n";
    for (int i = 0; i < count; ++i)
        fs::create_directory(root / "data/generated" / std::to_string(i));
    return root;
}

void BM_WatchTree(benchmark::State &state)
{
    const fs::path root = MakeTree(static_cast<int>(state.range(0)));
    double watchSeconds = 0.0;
    double seenSeconds = 0.0;
    int seen = 0;
    int calm = 0;
    int round = 0;
    for (auto _ : state)
    {
        auto watcher = kelvane::FileWatcher::Create();
        std::string error;
        const auto start = Clock::now();
        if (!watcher || !watcher->Watch(root.string(), error))
        {
            state.SkipWithError(("cannot watch: " + error).c_str());
            break;
        }
        const auto watched = Clock::now();
        const fs::path added = root / "data/generated" / ("new-" + std::to_string(round++));
        fs::create_directory(added);
        std::ofstream(root / "data/kelvane.scenes") << "[scenes]\n* = intro\n";
        bool found = false;
        while (!found && Clock::now() - watched < std::chrono::seconds(2))
        {
            for (const auto &change : watcher->Poll())
                found = found || change.path == "data/kelvane.scenes";
            if (!found)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto end = Clock::now();
        // Nothing changes from now on: the watcher must fall quiet.
        bool quiet = true;
        for (const auto settled = Clock::now(); Clock::now() - settled < std::chrono::milliseconds(500);)
        {
            const bool late = Clock::now() - settled > std::chrono::milliseconds(300);
            if (!watcher->Poll().empty() && late)
                quiet = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        calm += quiet ? 1 : 0;
        watchSeconds += std::chrono::duration<double>(watched - start).count();
        seenSeconds += std::chrono::duration<double>(end - watched).count();
        seen += found ? 1 : 0;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        fs::remove(added);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["watch_ms"] = watchSeconds / n * 1e3;
    state.counters["edit_seen_ms"] = seenSeconds / n * 1e3;
    state.counters["seen"] = seen / n;
    state.counters["calm"] = calm / n;
    fs::remove_all(root);
}

BENCHMARK(BM_WatchTree)->Arg(100)->Arg(20000)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
