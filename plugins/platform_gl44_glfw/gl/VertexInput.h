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

    unsigned Name() const { return name_; }
    unsigned Mode() const { return mode_; }
    int IndexCount() const { return indexCount_; }

private:
    unsigned name_ = 0;
    std::vector<gpu::IBuffer *> bindings_;
    std::vector<gpu::VertexAttribute> attributes_;
    gpu::IBuffer *indexBuffer_ = nullptr;
    int indexCount_ = 0;
    unsigned mode_;
};

} // namespace gl44
} // namespace morv
