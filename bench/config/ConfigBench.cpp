// Parsing a 1 MB configuration text, against Debian's inih filling an
// unordered_map with the same keys; and lookups in a store of 10,000 keys.
#include <morv/Configuration.h>

#include <benchmark/benchmark.h>
#include <ini.h>
#include <malloc.h>

#include <random>
#include <string>
#include <unordered_map>

namespace
{

// A data file the way authors write them: sections of mixed keys, lists,
// comments and blank lines, about 1 MB.
const std::string &GeneratedText()
{
    // Built once, on first use. The fixed seed 7 makes the text identical on every run and for
    // both parsers.
    static const std::string text = [] {
        std::mt19937 random(7);
        std::string out;
        int section = 0;
        // Stops after the section that crosses 1 MiB (1,048,576 bytes), so the text ends slightly
        // larger than that.
        while (out.size() < (1u << 20))
        {
            out += "; section " + std::to_string(section) + "\n";
            out += "[scene" + std::to_string(section) + ".entities]\n";
            for (int i = 0; i < 12; ++i)
            {
                // There are six kinds; kind 5 falls to default and writes a "* = entityN" list
                // line.
                const int kind = static_cast<int>(random() % 6);
                const std::string key = "entity" + std::to_string(i);
                switch (kind)
                {
                case 0:
                    out += key + ".sprite = sprites/walker" + std::to_string(random() % 50) + "\n";
                    break;
                case 1:
                    // A value of 537 from random() % 1000 gives 5.37, which std::to_string writes
                    // as "float(5.370000)".
                    out += key + ".layer = float(" + std::to_string(random() % 1000 / 100.0) + ")\n";
                    break;
                case 2:
                    out += key + ".position = vec2(" + std::to_string(random() % 640) + ", -" +
                           std::to_string(random() % 480) + ")\n";
                    break;
                case 3:
                    out += key + ".animated = true\n";
                    break;
                case 4:
                    out += key + ".frames = int(" + std::to_string(random() % 16) + ")\n";
                    break;
                default:
                    out += "* = entity" + std::to_string(i) + "\n";
                    break;
                }
            }
            out += "\n";
            ++section;
        }
        return out;
    }();
    return text;
}

void BM_ConfigurationParse(benchmark::State &state)
{
    const std::string &text = GeneratedText();
    // Only this body is timed, and each pass builds and destroys a whole store. The byte count
    // turns the result into a throughput in bytes a second.
    for (auto _ : state)
    {
        morv::Configuration store(text);
        benchmark::DoNotOptimize(store);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ConfigurationParse)->Unit(benchmark::kMillisecond);

// Joins section and name with a dot, so "entity3.sprite" under [scene0.entities] becomes
// "scene0.entities.entity3.sprite". Keys before any section keep their bare name, a key repeated
// within a section, such as "*", keeps its last value, and returning 1 tells inih to go on.
int InihHandler(void *user, const char *section, const char *name, const char *value)
{
    auto &map = *static_cast<std::unordered_map<std::string, std::string> *>(user);
    std::string key = section;
    if (!key.empty())
        key += '.';
    key += name;
    map[key] = value;
    return 1;
}

void BM_InihParseReference(benchmark::State &state)
{
    const std::string &text = GeneratedText();
    for (auto _ : state)
    {
        std::unordered_map<std::string, std::string> map;
        ini_parse_string(text.c_str(), InihHandler, &map);
        benchmark::DoNotOptimize(map);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_InihParseReference)->Unit(benchmark::kMillisecond);

// Key i names scene i / 100 and entity i % 100. For i = 1234, the value 1234.0f is stored under
// "scene12.entity34.layer", and its twin "scene12.other34" is never set.
struct LookupFixture
{
    morv::Configuration store;
    std::vector<std::string> keys;
    std::vector<std::string> missing;

    LookupFixture()
    {
        for (int i = 0; i < 10000; ++i)
        {
            keys.push_back("scene" + std::to_string(i / 100) + ".entity" + std::to_string(i % 100) + ".layer");
            store.Set(keys.back(), static_cast<float>(i));
            missing.push_back("scene" + std::to_string(i / 100) + ".other" + std::to_string(i % 100));
        }
        // Shuffled with a fixed seed so lookups do not follow insertion order; the missing keys
        // stay in order.
        std::shuffle(keys.begin(), keys.end(), std::mt19937(3));
    }
};

// One fixture is shared by both lookup benchmarks and is built on the first call, before any timed
// loop starts.
LookupFixture &Lookup()
{
    static LookupFixture fixture;
    return fixture;
}

void BM_ConfigurationGet(benchmark::State &state)
{
    LookupFixture &f = Lookup();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.store.Get(f.keys[i]).AsFloat());
        // Wraps around after all 10,000 keys.
        i = (i + 1) % f.keys.size();
    }
}
BENCHMARK(BM_ConfigurationGet);

void BM_ConfigurationHas(benchmark::State &state)
{
    LookupFixture &f = Lookup();
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(f.store.Has(f.keys[i]));
        benchmark::DoNotOptimize(f.store.Has(f.missing[i]));
        i = (i + 1) % f.keys.size();
    }
    // Each pass does one hit and one miss, so items count two lookups per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2));
}
BENCHMARK(BM_ConfigurationHas);

} // namespace

int main(int argc, char **argv)
{
    // Both parsers free megabytes per iteration; keep that memory in the
    // process so the loop measures parsing, not the kernel unmapping and
    // faulting the same pages back in between iterations.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
