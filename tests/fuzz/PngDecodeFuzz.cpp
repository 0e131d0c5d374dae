// PNG bytes to pixmap: any input gives null or a 4-channel UInt8 pixmap whose
// buffer holds exactly its pixels.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <lodepng.h>

#include "PngDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Huge declared sizes only measure the allocator; the loader's own limit is tested elsewhere.
    lodepng::State state;
    unsigned width = 0;
    unsigned height = 0;
    if (lodepng_inspect(&width, &height, &state, data, size) == 0 && uint64_t(width) * height > (1u << 22))
        return 0;

    std::unique_ptr<morv::Pixmap> pixmap(morv::DecodePng(data, size, "fuzz.png"));
    if (!pixmap)
        return 0;
    if (pixmap->NumChannels() != 4 || pixmap->Format() != morv::EPixmapFormat::UInt8 ||
        pixmap->ByteSize() != size_t(pixmap->Width()) * pixmap->Height() * 4 || !pixmap->Pixels())
        __builtin_trap();
    return 0;
}
