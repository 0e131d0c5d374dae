// Decoding sprite-sheet-sized PNGs (2048 x 256 RGBA, eight antialiased frames
// with textured fills) through the PNG loader plug-in, through the decoding
// library on its own, and with libspng as a reference decoder. Argument 0:
// sprites on a transparent background; 1: a dense sheet, every pixel painted.

#include <algorithm>
#include <malloc.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <lodepng.h>
#include <spng.h>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>
#include <morv/PluginManager.h>

#include "PngDecode.h"

namespace
{

// Eight 256-pixel frames sit side by side in a sheet, and each benchmark pass decodes all six
// sheets.
const unsigned kWidth = 2048;
const unsigned kHeight = 256;
const int kSheets = 6;

// A sheet of eight 256 x 256 frames: a disc that moves and changes size, with
// a soft edge, a gradient and a little grain, on a transparent background or,
// when dense, on a grainy opaque backdrop.
std::vector<unsigned char> SpriteSheet(uint32_t seed, bool dense)
{
    // Zero-filled, so pixels left untouched stay transparent black; the buffer is 2048 x 256 x 4 =
    // 2,097,152 bytes.
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    // Mixes the seed so that each sheet starts its pixel noise at a different point.
    uint32_t random = seed * 2654435761u + 1;
    for (unsigned y = 0; y < kHeight; ++y)
    {
        for (unsigned x = 0; x < kWidth; ++x)
        {
            // x / 256 picks the frame. The disc's centre moves with frame and seed, and its radius
            // grows by 6 a frame, from 70 in frame 0 to 112 in frame 7.
            const unsigned frame = x / 256;
            const float cx = 128.0f + 30.0f * std::sin(float(frame + seed));
            const float cy = 128.0f + 20.0f * std::cos(float(frame * 2 + seed));
            const float radius = 70.0f + 6.0f * float(frame);
            const float dx = float(x % 256) - cx;
            const float dy = float(y) - cy;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // Alpha ramps over the disc's outermost pixel: at distance 69.4 with radius 70,
            // coverage is 0.6 and alpha 153.
            const float coverage = std::clamp(radius - distance, 0.0f, 1.0f);
            // The generator advances for every pixel, painted or not, so both modes see the same
            // grain sequence. Its top three bits minus 4 give a grain from -4 to 3.
            random = random * 1664525u + 1013904223u;
            const int grain = int(random >> 29) - 4;
            unsigned char *pixel = &rgba[(size_t(y) * kWidth + x) * 4];
            if (coverage <= 0.0f)
            {
                if (dense)
                {
                    pixel[0] = (unsigned char)std::clamp(int(x % 256) / 2 + grain * 2, 0, 255);
                    pixel[1] = (unsigned char)std::clamp(int(y) / 2 + 60 + grain * 2, 0, 255);
                    pixel[2] = (unsigned char)std::clamp(120 + grain * 3, 0, 255);
                    pixel[3] = 255;
                }
                continue;
            }
            // Red fades from about 240 at the centre to 40 at the rim, and blue rises by 20 a
            // frame.
            pixel[0] = (unsigned char)std::clamp(int(200.0f * (1.0f - distance / radius)) + 40 + grain, 0, 255);
            pixel[1] = (unsigned char)std::clamp(int(y / 2) + grain, 0, 255);
            pixel[2] = (unsigned char)std::clamp(int(80 + frame * 20) + grain, 0, 255);
            pixel[3] = (unsigned char)(255.0f * coverage);
        }
    }
    return rgba;
}

// names keeps the order in which sheets are decoded, files maps each name to its encoded bytes,
// and fileBytes totals their sizes.
struct Sheets
{
    std::vector<std::string> names;
    std::map<std::string, std::string> files;
    size_t fileBytes = 0;
};

// Keeps two caches, sparse and dense, each encoded with lodepng on its first request and before
// any timed loop. An empty names list marks a cache not yet built.
const Sheets &TheSheets(bool dense)
{
    static Sheets cache[2];
    Sheets &sheets = cache[dense ? 1 : 0];
    if (sheets.names.empty())
    {
        Sheets &result = sheets;
        for (int i = 0; i < kSheets; ++i)
        {
            std::vector<unsigned char> png;
            lodepng::encode(png, SpriteSheet(uint32_t(i), dense), kWidth, kHeight);
            const std::string name = "sprites/sheet" + std::to_string(i) + ".png";
            result.names.push_back(name);
            result.files[name] = std::string(png.begin(), png.end());
            result.fileBytes += png.size();
        }
    }
    return sheets;
}

// Serves one sheet from memory: Size, ReadAll and ReadText return its bytes, while Read, Write and
// Seek return 0. bytes_ is a reference, so the string must outlive the file, which holds for the
// static sheet cache.
class MemoryFile : public morv::IFile
{
public:
    explicit MemoryFile(const std::string &bytes) : bytes_(bytes) {}
    unsigned Read(void *, unsigned, unsigned) override { return 0; }
    unsigned Write(const void *, unsigned, unsigned) override { return 0; }
    int Seek(long, morv::ESeekOrigin) override { return 0; }
    long Size() override { return long(bytes_.size()); }
    unsigned ReadAll(char *buffer, unsigned capacity) override
    {
        // Copies at most capacity bytes and reports how many were copied.
        const unsigned count = unsigned(std::min<size_t>(capacity, bytes_.size()));
        std::memcpy(buffer, bytes_.data(), count);
        return count;
    }
    std::string ReadText() override { return std::string(bytes_.c_str()); }

private:
    const std::string &bytes_;
};

// Exists and Open look names up in the sheet map. Open returns a new file that the caller deletes,
// or nullptr for an unknown name.
class MemoryFilesystem : public morv::IFilesystem
{
public:
    explicit MemoryFilesystem(const Sheets &sheets) : sheets_(sheets) {}
    bool Exists(const std::string &name) override { return sheets_.files.count(name) != 0; }
    morv::IFile *Open(const std::string &name) override
    {
        auto found = sheets_.files.find(name);
        return found == sheets_.files.end() ? nullptr : new MemoryFile(found->second);
    }

private:
    const Sheets &sheets_;
};

// Items count sheets and bytes count decoded RGBA, 6 x 2048 x 256 x 4 = 12,582,912 per iteration,
// so the byte rate measures output, not PNG input. png_kib is the mean encoded size per sheet.
void Count(benchmark::State &state, const Sheets &sheets)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * kSheets);
    state.SetBytesProcessed(int64_t(state.iterations()) * kSheets * kWidth * kHeight * 4);
    state.counters["png_kib"] = double(sheets.fileBytes) / kSheets / 1024.0;
}

// Loads through the plug-in's own loader, with the memory filesystem installed as the engine's
// global filesystem for the loop and cleared afterwards. Each pixmap is deleted as soon as it is
// made.
void BM_LoaderPlugin(benchmark::State &state)
{
    const Sheets &sheets = TheSheets(state.range(0) != 0);
    morv::PluginManager plugins;
    plugins.Register(PNG_LOADER_PLUGIN);
    morv::IPluginManifest *manifest = plugins.Get("/loader/png");
    if (!manifest)
    {
        state.SkipWithError("no /loader/png plug-in");
        return;
    }
    auto *loader = static_cast<morv::ILoader *>(manifest->GetInstance());
    MemoryFilesystem filesystem(sheets);
    morv::Engine::gFilesystem = &filesystem;
    for (auto _ : state)
    {
        for (const std::string &name : sheets.names)
        {
            auto *pixmap = static_cast<morv::Pixmap *>(loader->Load(name));
            if (!pixmap)
                state.SkipWithError("sheet did not load");
            benchmark::DoNotOptimize(pixmap);
            delete pixmap;
        }
    }
    morv::Engine::gFilesystem = nullptr;
    Count(state, sheets);
}
BENCHMARK(BM_LoaderPlugin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Calls the decoding library directly on the cached bytes, with no plug-in and no filesystem; the
// unique_ptr frees each pixmap inside the loop.
void BM_DecodePng(benchmark::State &state)
{
    const Sheets &sheets = TheSheets(state.range(0) != 0);
    for (auto _ : state)
    {
        for (const std::string &name : sheets.names)
        {
            const std::string &file = sheets.files.at(name);
            std::unique_ptr<morv::Pixmap> pixmap(
                morv::DecodePng(reinterpret_cast<const unsigned char *>(file.data()), file.size(), name.c_str()));
            benchmark::DoNotOptimize(pixmap.get());
        }
    }
    Count(state, sheets);
}
BENCHMARK(BM_DecodePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Spng(benchmark::State &state)
{
    const Sheets &sheets = TheSheets(state.range(0) != 0);
    // One output buffer is reused for every sheet, so this loop allocates no pixel memory of its
    // own per decode.
    std::vector<unsigned char> rgba(size_t(kWidth) * kHeight * 4);
    for (auto _ : state)
    {
        for (const std::string &name : sheets.names)
        {
            const std::string &file = sheets.files.at(name);
            spng_ctx *context = spng_ctx_new(0);
            size_t size = 0;
            // Fails when the reported RGBA8 size differs from the 2,097,152-byte buffer, so a
            // sheet that decodes to other dimensions cannot pass.
            if (spng_set_png_buffer(context, file.data(), file.size()) != 0 ||
                spng_decoded_image_size(context, SPNG_FMT_RGBA8, &size) != 0 || size != rgba.size() ||
                spng_decode_image(context, rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
                state.SkipWithError("spng failed");
            // Each sheet gets a fresh context, freed even after a failure.
            spng_ctx_free(context);
            benchmark::DoNotOptimize(rgba.data());
        }
    }
    Count(state, sheets);
}
BENCHMARK(BM_Spng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Every contender allocates and frees megabytes of pixels per sheet; keep
    // that memory in the process so the loop measures decoding, not the
    // kernel unmapping and faulting the same pages back in each iteration
    // (which a start-up that loads each sheet once does not repeat).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // The line above makes blocks under 64 MiB, such as a 2 MiB sheet, come from the heap. This
    // line keeps up to 256 MiB of freed memory in the process before malloc trims the heap.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
