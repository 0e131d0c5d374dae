#pragma once

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// A buffer object with immutable storage; deleting it releases the OpenGL buffer.
class Buffer : public gpu::IBuffer
{
public:
    Buffer();
    ~Buffer() override;

    bool ReservedQuery() override;
    void Allocate(int size, gpu::EBufferFlags flags) override;
    void Upload(int offset, int size, const void *data) override;
    void Download(int offset, int size, void *destination) override;
    void *Map(int offset, int length, gpu::EMapFlags access) override;
    void Unmap() override;

    unsigned Name() const { return name_; }

private:
    unsigned name_ = 0;
    void *mapped_ = nullptr;
};

} // namespace gl44
} // namespace morv
