#pragma once

#include <unordered_map>

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// A framebuffer object with its attachments (not owned). Index 0 is depth,
// 1 to 8 the colour attachments 0 to 7; other indices are ignored.
class RenderTarget : public gpu::IRenderTarget
{
public:
    RenderTarget();
    ~RenderTarget() override;

    // Attaches the image's own mip level of its texture.
    void Attach(unsigned index, gpu::ITextureImage *image) override;
    void Detach(unsigned index) override;
    gpu::ITextureImage *GetAttachment(unsigned index) override;

    unsigned Framebuffer() const { return framebuffer_; }
    // How many colour attachments the target holds.
    unsigned ColorCount() const { return unsigned(colours_.size()); }

private:
    unsigned framebuffer_ = 0;
    gpu::ITextureImage *depth_ = nullptr;
    std::unordered_map<unsigned, gpu::ITextureImage *> colours_;
};

} // namespace gl44
} // namespace morv
