#pragma once

#include <string>

#include <morv/Platform.h>

namespace morv
{
namespace gl44
{

// Files below one root directory, opened with the C library's buffered streams.
class Filesystem : public IFilesystem
{
public:
    // Names are joined to the root as "root/name", without normalisation.
    explicit Filesystem(std::string root);

    // True for a regular file inside the root that can be read.
    bool Exists(const std::string &name) override;
    // Opens a regular file for reading only (Write writes nothing). Null when
    // it cannot be read; named in the log when it is anything but
    // missing: a name that leads outside the root (absolute, "..", a link out),
    // a FIFO, device or directory, a file without read permission.
    IFile *Open(const std::string &name) override;

private:
    std::string root_;
};

} // namespace gl44
} // namespace morv
