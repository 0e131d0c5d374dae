/*
 * Keeps a framebuffer object together with a record of the images attached to it. Attach and
 * Detach change the framebuffer and the record together, while GetAttachment reads only the
 * record. Index 0 goes to the depth attachment, and indices 1 to 8 go to colour attachments 0 to
 * 7.
 */
#include "RenderTarget.h"

#include "Gl.h"
#include "TextureImage.h"

namespace morv
{
namespace gl44
{

namespace
{

const unsigned kLastAttachment = 8;

GLenum AttachmentPoint(unsigned index)
{
    // Index 3, for example, becomes GL_COLOR_ATTACHMENT0 + 2.
    return index == gpu::kDepthAttachment ? GL_DEPTH_ATTACHMENT
                                          : GL_COLOR_ATTACHMENT0 + (index - gpu::kColorAttachment0);
}

} // namespace

RenderTarget::RenderTarget()
{
    glCreateFramebuffers(1, &framebuffer_);
}

RenderTarget::~RenderTarget()
{
    if (ContextIsCurrent())
        glDeleteFramebuffers(1, &framebuffer_);
}

void RenderTarget::Attach(unsigned index, gpu::ITextureImage *image)
{
    // The device enables one draw buffer per colour attachment, at most eight.
    if (index > kLastAttachment || !image)
        return;
    // An occupied colour slot is detached first, so the record never holds two images for one
    // index.
    if (colours_.count(index))
        Detach(index);
    if (index == gpu::kDepthAttachment)
        depth_ = image;
    else
        colours_[index] = image;
    auto *textureImage = static_cast<TextureImage *>(image);
    glNamedFramebufferTexture(framebuffer_, AttachmentPoint(index), textureImage->TextureName(), textureImage->Level());
}

void RenderTarget::Detach(unsigned index)
{
    if (index > kLastAttachment)
        return;
    // Texture 0 clears the attachment point in OpenGL.
    glNamedFramebufferTexture(framebuffer_, AttachmentPoint(index), 0, 0);
    if (index == gpu::kDepthAttachment)
        depth_ = nullptr;
    else
        colours_.erase(index);
}

gpu::ITextureImage *RenderTarget::GetAttachment(unsigned index)
{
    if (index == gpu::kDepthAttachment)
        return depth_;
    auto found = colours_.find(index);
    return found == colours_.end() ? nullptr : found->second;
}

} // namespace gl44
} // namespace morv
