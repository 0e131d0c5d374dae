#pragma once

#include <morv/Export.h>
#include <cstddef>
#include <cstdint>

namespace morv
{

// Data type of one pixmap channel.
enum class EPixmapFormat : int
{
    UInt8 = 0,
    Float16 = 1,
    Float32 = 2,
    None = 3,
};

// An image in main memory with one owned buffer: rows of pixels, channels
// interleaved, no padding.
class MORV_API Pixmap
{
public:
    // 0 x 0, no channels, format None, no buffer.
    Pixmap();
    ~Pixmap();
    Pixmap(const Pixmap &) = delete;
    Pixmap &operator=(const Pixmap &) = delete;

    // Stores the sizes and format and gives the pixmap a zero-filled buffer of
    // width x height x channels x bytes per channel, releasing any earlier one.
    // Format None gets no buffer. Throws std::bad_alloc when the size exceeds
    // 32 bits or memory runs out; the pixmap is then unchanged.
    void Allocate(unsigned numChannels, EPixmapFormat format, unsigned width, unsigned height);
    // Copies one buffer's worth of bytes from source; nothing without a buffer.
    void Set(const void *source);

    unsigned Width() const { return width_; }
    unsigned Height() const { return height_; }
    unsigned NumChannels() const { return numChannels_; }
    EPixmapFormat Format() const { return format_; }
    // The buffer, owned by the pixmap; null when none.
    void *Pixels() const { return pixels_; }
    // The buffer's size in bytes; 0 when none.
    size_t ByteSize() const;

    // Bytes per channel of the format; 0 for None and unknown values.
    static unsigned BytesPerChannel(EPixmapFormat format);

private:
    uint32_t width_;
    uint32_t height_;
    uint32_t numChannels_;
    EPixmapFormat format_;
    void *pixels_;
};

} // namespace morv
