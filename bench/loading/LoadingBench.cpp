// Loading a presentation with many scenes or many animated entities, as the
// player builds it: the scenes from their configuration (each finding its
// entity list), every entity's track bindings, and the first frame's update,
// which loads every bound track (here all missing, as for a new show). Run
// at 10^3, 10^4 and 10^5 items: the time per item must stay flat.

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <morv/Configuration.h>

#include "scene/Camera.h"
#include "scene/EntityListIndex.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"
#include "sync/Timeline.h"

namespace
{

// n scenes of one entity each, listed in [scenes] as the player reads them.
std::string ManyScenes(int n)
{
    std::string text = "[scenes]\n";
    for (int i = 0; i < n; ++i)
        text += "* = s" + std::to_string(i) + "\n";
    for (int i = 0; i < n; ++i)
        text += "[s" + std::to_string(i) + "]\nentities* = e\ne.sprite = x\n";
    return text;
}

// One scene of n entities, each animated (x, y, scale) and with animated alpha.
std::string ManyAnimatedEntities(int n)
{
    std::string text = "[scenes]\n* = s\n[s]\n";
    for (int i = 0; i < n; ++i)
    {
        const std::string e = "e" + std::to_string(i);
        text += "entities* = " + e + "\n" + e + ".animated = true\n" + e + ".animatedalpha = true\n";
    }
    return text;
}

// What the presentation does with the scenes file, up to the first frame.
void Load(const morv::Configuration &scenes, benchmark::State &state)
{
    const morv::Configuration assets;
    SpriteLibrary library(assets);
    Camera camera{0.0f, 0.0f, 1.0f};
    Timeline timeline(120.0f, nullptr);
    const EntityListIndex index(scenes);
    std::vector<std::unique_ptr<Scene>> built;
    for (const std::string &key : scenes.ListKeys("scenes"))
        built.push_back(std::make_unique<Scene>(scenes.Get(key).AsString(), library, scenes, &camera, &index));
    timeline.UpdateBindings(0.0f);
    benchmark::DoNotOptimize(built.data());
    state.PauseTiming();
    // The scenes go before the timeline their entities are bound to.
    built.clear();
    state.ResumeTiming();
}

void Run(benchmark::State &state, std::string (*make)(int))
{
    const int n = static_cast<int>(state.range(0));
    const morv::Configuration scenes(make(n));
    // Every scene names a sprite that its group lacks: one line each, not measured.
    std::streambuf *saved = std::cerr.rdbuf(nullptr);
    for (auto _ : state)
        Load(scenes, state);
    std::cerr.rdbuf(saved);
    state.counters["per_item"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LoadSceneNames(benchmark::State &state)
{
    Run(state, ManyScenes);
}

void BM_LoadAnimatedEntities(benchmark::State &state)
{
    Run(state, ManyAnimatedEntities);
}

BENCHMARK(BM_LoadSceneNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAnimatedEntities)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
