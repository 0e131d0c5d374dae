// The renderer's per-frame work on a scene of many entities, by how many
// layers they stand on: 10,000 and 40,000 entities on one layer and each on
// a layer of its own, handed to the renderer in the scene's order and drawn
// against no device (our code alone). The time per entity must not grow
// with the number of layers.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "scene/Entity.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/SpriteDef.h"

namespace
{

void BM_LayeredFrame(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const bool distinct = state.range(1) != 0;
    SpriteDef sprite;
    sprite.width = 64.0f;
    sprite.height = 64.0f;
    std::vector<Entity> entities(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        Entity &entity = entities[static_cast<size_t>(i)];
        entity.sprite = &sprite;
        // Layers in an order the scene's list does not follow.
        entity.layer = distinct ? static_cast<float>((i * 7919) % count) : 1.0f;
        entity.x = static_cast<float>(i % 1920 - 960);
    }
    LayeredSpriteRenderer renderer;
    for (auto _ : state)
    {
        for (Entity &entity : entities)
            renderer.AddToLayer(&entity);
        renderer.Draw(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_LayeredFrame)->ArgsProduct({{10000, 40000}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
