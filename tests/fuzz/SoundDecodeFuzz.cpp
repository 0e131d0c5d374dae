// Sound file bytes to stereo frames: any input is refused with a reason, or
// opens with a length that decodes to exactly that many frames, from the
// start and after a seek.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "SoundDecoder.h"

namespace
{

constexpr int kRate = 44100;

// Frames read until the end, or until limit.
std::int64_t ReadOn(morv::sound::SoundDecoder &decoder, std::int64_t limit)
{
    std::vector<float> block(4096 * 2);
    std::int64_t total = 0;
    while (total < limit)
    {
        std::size_t got = decoder.Read(block.data(), 4096);
        if (got == 0)
            break;
        total += std::int64_t(got);
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    morv::sound::SoundDecoder decoder(std::vector<unsigned char>(data, data + size), kRate);
    std::string error;
    if (!decoder.Open(error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::int64_t length = decoder.OutputFrames();
    if (length <= 0 || decoder.SourceFrames() <= 0)
        __builtin_trap();
    // A few bytes may hold minutes (a FLAC of silence): long sounds are read in part.
    const std::int64_t limit = 20 * kRate;
    if (length <= limit && ReadOn(decoder, limit) != length)
        __builtin_trap();
    const std::int64_t middle = decoder.SourceFrames() / 2;
    decoder.Seek(middle);
    const std::int64_t rest = ReadOn(decoder, limit);
    const std::int64_t expected = length - std::llround(double(middle) * kRate / decoder.SourceRate());
    if (expected <= limit && (rest < expected - 2 || rest > expected + 2))
        __builtin_trap();
    return 0;
}
