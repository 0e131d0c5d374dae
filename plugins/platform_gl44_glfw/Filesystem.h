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

    bool Exists(const std::string &name) override;
    // Opens for reading and writing; a file that may not be written is opened for
    // reading only (its Write then writes nothing). Null when it cannot be read.
    IFile *Open(const std::string &name) override;

private:
    std::string root_;
};

} // namespace gl44
} // namespace morv
