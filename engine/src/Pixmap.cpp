#include <morv/Pixmap.h>

#include <cstring>
#include <initializer_list>
#include <new>

namespace morv
{

namespace
{

// width x height x channels x bytes per channel; sizes beyond 32 bits are refused.
size_t BufferSize(uint32_t width, uint32_t height, uint32_t numChannels, EPixmapFormat format)
{
    const uint64_t limit = UINT32_MAX;
    uint64_t size = Pixmap::BytesPerChannel(format);
    for (uint64_t factor : {uint64_t(width), uint64_t(height), uint64_t(numChannels)})
    {
        if (factor != 0 && size > limit / factor)
            throw std::bad_alloc();
        size *= factor;
    }
    return static_cast<size_t>(size);
}

} // namespace

Pixmap::Pixmap() : width_(0), height_(0), numChannels_(0), format_(EPixmapFormat::None), pixels_(nullptr) {}

Pixmap::~Pixmap()
{
    delete[] static_cast<unsigned char *>(pixels_);
}

unsigned Pixmap::BytesPerChannel(EPixmapFormat format)
{
    switch (format)
    {
    case EPixmapFormat::UInt8:
        return 1;
    case EPixmapFormat::Float16:
        return 2;
    case EPixmapFormat::Float32:
        return 4;
    default:
        return 0;
    }
}

size_t Pixmap::ByteSize() const
{
    return pixels_ ? BufferSize(width_, height_, numChannels_, format_) : 0;
}

void Pixmap::Allocate(unsigned numChannels, EPixmapFormat format, unsigned width, unsigned height)
{
    unsigned char *pixels = nullptr;
    if (BytesPerChannel(format) != 0)
        pixels = new unsigned char[BufferSize(width, height, numChannels, format)]();
    // The old buffer goes only once the new one exists, so a failure leaves the pixmap as it was.
    delete[] static_cast<unsigned char *>(pixels_);
    pixels_ = pixels;
    format_ = format;
    width_ = width;
    height_ = height;
    numChannels_ = numChannels;
}

void Pixmap::Set(const void *source)
{
    if (pixels_ && source)
        std::memcpy(pixels_, source, ByteSize());
}

} // namespace morv
