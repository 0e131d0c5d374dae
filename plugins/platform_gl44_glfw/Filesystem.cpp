/*
 * Maps engine file names to C library streams below one root directory. Exists probes a name by
 * opening it for reading. Open wraps a stream opened for update in a File, falling back to
 * read-only when writing is refused.
 */
#include "Filesystem.h"

#include <cerrno>
#include <cstdio>

#include "File.h"

namespace morv
{
namespace gl44
{

Filesystem::Filesystem(std::string root) : root_(std::move(root)) {}

bool Filesystem::Exists(const std::string &name)
{
    std::FILE *stream = std::fopen((root_ + "/" + name).c_str(), "r");
    if (!stream)
        return false;
    std::fclose(stream);
    return true;
}

IFile *Filesystem::Open(const std::string &name)
{
    std::string path = root_ + "/" + name;
    std::FILE *stream = std::fopen(path.c_str(), "r+b");
    // Data unpacked read-only or on a read-only mount must still load.
    if (!stream && (errno == EACCES || errno == EPERM || errno == EROFS))
        stream = std::fopen(path.c_str(), "rb");
    if (!stream)
        return nullptr;
    File *file = new File(stream);
    // The new stream starts at the beginning, where callers expect to read.
    file->Seek(0, ESeekOrigin::Begin);
    return file;
}

} // namespace gl44
} // namespace morv
