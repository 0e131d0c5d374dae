#pragma once

#include <vector>

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// A vertex array object with the primitive mode and index count that draws use.
// Each buffer gets one binding, in the order buffers first appear; deleting
// the input releases the vertex array (the buffers stay with their owners).
class VertexInput : public gpu::IVertexInput
{
public:
    VertexInput();
    ~VertexInput() override;

    void AddAttribute(const gpu::VertexAttribute &attribute, unsigned divisor) override;
    void AddAttributes(const std::vector<gpu::VertexAttribute> &attributes) override;
    void SetIndexBuffer(gpu::IBuffer *buffer, int count) override;
    void SetPrimitiveType(gpu::EPrimitiveType type) override;

    unsigned Name() const { return name; }
    unsigned Mode() const { return mode; }
    int IndexCount() const { return indexCount; }

private:
    unsigned name = 0;
    std::vector<gpu::IBuffer *> bindings;
    std::vector<gpu::VertexAttribute> attributes;
    gpu::IBuffer *indexBuffer = nullptr;
    int indexCount = 0;
    unsigned mode;
};

} // namespace gl44
} // namespace morv
