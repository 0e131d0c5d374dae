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
    return index == gpu::kDepthAttachment ? GL_DEPTH_ATTACHMENT : GL_COLOR_ATTACHMENT0 + (index - gpu::kColorAttachment0);
}

} // namespace

RenderTarget::RenderTarget()
{
    glCreateFramebuffers(1, &framebuffer);
}

RenderTarget::~RenderTarget()
{
    if (ContextIsCurrent())
        glDeleteFramebuffers(1, &framebuffer);
}

void RenderTarget::Attach(unsigned index, gpu::ITextureImage *image)
{
    // The device enables one draw buffer per colour attachment, at most eight.
    if (index > kLastAttachment || !image)
        return;
    if (colours.count(index))
        Detach(index);
    if (index == gpu::kDepthAttachment)
        depth = image;
    else
        colours[index] = image;
    auto *textureImage = static_cast<TextureImage *>(image);
    glNamedFramebufferTexture(framebuffer, AttachmentPoint(index), textureImage->TextureName(), textureImage->Level());
}

void RenderTarget::Detach(unsigned index)
{
    if (index > kLastAttachment)
        return;
    glNamedFramebufferTexture(framebuffer, AttachmentPoint(index), 0, 0);
    if (index == gpu::kDepthAttachment)
        depth = nullptr;
    else
        colours.erase(index);
}

gpu::ITextureImage *RenderTarget::GetAttachment(unsigned index)
{
    if (index == gpu::kDepthAttachment)
        return depth;
    auto found = colours.find(index);
    return found == colours.end() ? nullptr : found->second;
}

} // namespace gl44
} // namespace morv
