#pragma once

#include <cstdio>
#include <string>

#include <morv/Platform.h>

namespace morv
{
namespace gl44
{

// An open C stream; deleting the file closes it.
class File : public IFile
{
public:
    // Takes ownership of an open stream.
    explicit File(std::FILE *stream);
    ~File() override;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    unsigned Read(void *buffer, unsigned size, unsigned count) override;
    unsigned Write(const void *data, unsigned size, unsigned count) override;
    // Any origin other than Begin, Current or End moves nothing and returns -1.
    int Seek(long offset, ESeekOrigin origin) override;
    long Size() override;
    unsigned ReadAll(char *buffer, unsigned capacity) override;
    std::string ReadText() override;

private:
    std::FILE *stream_;
};

} // namespace gl44
} // namespace morv
