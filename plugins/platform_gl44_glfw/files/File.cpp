#include "File.h"

#include <limits>

namespace morv
{
namespace gl44
{

File::File(std::FILE *stream) : stream_(stream) {}

File::~File()
{
    std::fclose(stream_);
}

unsigned File::Read(void *buffer, unsigned size, unsigned count)
{
    return unsigned(std::fread(buffer, size, count, stream_));
}

unsigned File::Write(const void *data, unsigned size, unsigned count)
{
    return unsigned(std::fwrite(data, size, count, stream_));
}

int File::Seek(long offset, ESeekOrigin origin)
{
    switch (origin)
    {
    case ESeekOrigin::Begin:
        return std::fseek(stream_, offset, SEEK_SET);
    case ESeekOrigin::Current:
        return std::fseek(stream_, offset, SEEK_CUR);
    case ESeekOrigin::End:
        return std::fseek(stream_, offset, SEEK_END);
    }
    return -1;
}

long File::Size()
{
    long position = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_END);
    long size = std::ftell(stream_);
    std::fseek(stream_, position, SEEK_SET);
    return size;
}

unsigned File::ReadAll(char *buffer, unsigned capacity)
{
    long size = Size();
    unsigned bytes = size < 0 ? 0u : unsigned(size) < capacity ? unsigned(size) : capacity;
    Seek(0, ESeekOrigin::Begin);
    return unsigned(std::fread(buffer, 1, bytes, stream_));
}

std::string File::ReadText()
{
    long size = Size();
    if (size < 0)
        return std::string();
    // Every byte, zero bytes included: cutting the text at the first one would
    // silently drop the rest of the file, so its readers see and name them.
    std::string text(static_cast<size_t>(size), '\0');
    const unsigned read = text.empty() ? 0u : ReadAll(&text[0], std::numeric_limits<unsigned>::max());
    text.resize(read);
    return text;
}

} // namespace gl44
} // namespace morv
