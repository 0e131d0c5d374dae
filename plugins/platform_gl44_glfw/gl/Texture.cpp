/*
 * Implements an OpenGL texture with direct state access. Allocate releases any earlier texture,
 * creates one of the requested target with immutable storage for every level, and makes one
 * TextureImage per level in images_. Filter, wrap and mipmap calls act on name_ directly, so they
 * only reach a texture after Allocate has created one. Release, which the destructor also runs,
 * deletes the OpenGL texture only while a context is current, but it always resets name_ and drops
 * every image.
 */
#include "Texture.h"

#include "Gl.h"
#include "TextureImage.h"

namespace morv
{
namespace gl44
{

namespace
{

// Marks a Texture that holds no OpenGL texture. Release tests name_ against this value, not
// against 0.
const unsigned kNoTexture = ~0u;

// Gives the sized internal format that glTextureStorage* takes. A value outside the enumeration
// gives 0, and that 0 is passed on to the storage call unchanged.
GLenum InternalFormat(gpu::ETextureFormat format)
{
    switch (format)
    {
    case gpu::ETextureFormat::RGBA8:
        return GL_RGBA8;
    case gpu::ETextureFormat::RGBA16F:
        return GL_RGBA16F;
    case gpu::ETextureFormat::RGBA32F:
        return GL_RGBA32F;
    case gpu::ETextureFormat::R8:
        return GL_R8;
    case gpu::ETextureFormat::R8UI:
        return GL_R8UI;
    case gpu::ETextureFormat::R32UI:
        return GL_R32UI;
    case gpu::ETextureFormat::R16F:
        return GL_R16F;
    case gpu::ETextureFormat::R32F:
        return GL_R32F;
    }
    return 0;
}

// Values outside the enumeration give 0: the coordinate is left alone.
GLint WrapMode(gpu::ETextureWrap wrap)
{
    switch (wrap)
    {
    case gpu::ETextureWrap::Repeat:
        return GL_REPEAT;
    case gpu::ETextureWrap::MirroredRepeat:
        return GL_MIRRORED_REPEAT;
    case gpu::ETextureWrap::MirrorClampToEdge:
        return GL_MIRROR_CLAMP_TO_EDGE;
    case gpu::ETextureWrap::ClampToEdge:
        return GL_CLAMP_TO_EDGE;
    case gpu::ETextureWrap::ClampToBorder:
        return GL_CLAMP_TO_BORDER;
    }
    return 0;
}

} // namespace

Texture::Texture() : name_(kNoTexture) {}

Texture::~Texture()
{
    Release();
}

// name_ and images_ are reset even when nothing is deleted, so a second Release, or the destructor
// after one, has no further effect.
void Texture::Release()
{
    if (name_ != kNoTexture && ContextIsCurrent())
        glDeleteTextures(1, &name_);
    name_ = kNoTexture;
    images_.clear();
}

gpu::ETextureType Texture::GetType()
{
    return type_;
}

void Texture::Allocate(const gpu::TextureDesc &desc)
{
    Release();
    // SetFilter reads this to choose between mipmap and plain minification filters. For example,
    // levels 1 gives false and levels 5 gives true.
    mipmapped_ = desc.levels > 1;
    GLenum format = InternalFormat(desc.format);
    GLsizei levels = GLsizei(desc.levels);

    gpu::ETextureImageType imageType = gpu::ETextureImageType::Image2D;
    // The switch is over int so that values with no named case here fall to default.
    switch (int(desc.type))
    {
    case int(gpu::ETextureType::Texture1D):
        glCreateTextures(GL_TEXTURE_1D, 1, &name_);
        glTextureStorage1D(name_, levels, format, GLsizei(desc.width));
        imageType = gpu::ETextureImageType::Image1D;
        break;
    case int(gpu::ETextureType::Texture2D):
        glCreateTextures(GL_TEXTURE_2D, 1, &name_);
        glTextureStorage2D(name_, levels, format, GLsizei(desc.width), GLsizei(desc.height));
        imageType = gpu::ETextureImageType::Image2D;
        break;
    case int(gpu::ETextureType::Texture3D):
        glCreateTextures(GL_TEXTURE_3D, 1, &name_);
        glTextureStorage3D(name_, levels, format, GLsizei(desc.width), GLsizei(desc.height), GLsizei(desc.depth));
        imageType = gpu::ETextureImageType::Image3D;
        break;
    case int(gpu::ETextureType::TextureCube):
        glCreateTextures(GL_TEXTURE_CUBE_MAP, 1, &name_);
        // Cube maps take 2D storage: each level gets six faces of width by height, and depth is
        // not read.
        glTextureStorage2D(name_, levels, format, GLsizei(desc.width), GLsizei(desc.height));
        imageType = gpu::ETextureImageType::CubeFace;
        break;
    default:
        // None and the values 2 and 4 allocate nothing.
        type_ = desc.type;
        return;
    }

    // Each level gets one image, with layer 0 and face 0, so its key equals its level; levels 3
    // gives keys 0, 1 and 2. A cube level likewise gets a single image.
    for (unsigned level = 0; level < desc.levels; ++level)
        images_[level] = std::make_unique<TextureImage>(imageType, name_, int(level), 0);
    type_ = desc.type;
}

// The pointer is owned by images_ and is valid only until the next Allocate or the texture's
// destruction.
gpu::ITextureImage *Texture::GetImage(unsigned level, unsigned layer)
{
    // Levels are stored under layer 0 only, so keys of other layers never match;
    // levels of 256 and more would collide with them.
    if (layer != 0 || level >= 256)
        return nullptr;
    auto found = images_.find(layer * 256 + level);
    return found == images_.end() ? nullptr : found->second.get();
}

void Texture::SetFilter(gpu::ETextureFilter minification, gpu::ETextureFilter magnification, int)
{
    // A magnification that is neither Nearest nor Linear leaves GL_TEXTURE_MAG_FILTER as it was.
    if (magnification == gpu::ETextureFilter::Nearest)
        glTextureParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    else if (magnification == gpu::ETextureFilter::Linear)
        glTextureParameteri(name_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    // Worked case: minification Linear, magnification Nearest and 4 levels give
    // GL_LINEAR_MIPMAP_NEAREST. With 1 level the same two filters give GL_LINEAR.
    bool linearBetweenLevels = magnification == gpu::ETextureFilter::Linear;
    GLint filter = 0;
    if (minification == gpu::ETextureFilter::Nearest)
        filter = !mipmapped_ ? GL_NEAREST : linearBetweenLevels ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    else if (minification == gpu::ETextureFilter::Linear)
        filter = !mipmapped_ ? GL_LINEAR : linearBetweenLevels ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
    // filter stays 0 when minification is neither Nearest nor Linear; the minification filter is
    // then left unchanged.
    if (filter)
        glTextureParameteri(name_, GL_TEXTURE_MIN_FILTER, filter);
}

// coordinate is one of GL_TEXTURE_WRAP_S, T or R, as passed by the SetWrap overloads.
void Texture::SetWrapOf(unsigned coordinate, gpu::ETextureWrap wrap)
{
    GLint mode = WrapMode(wrap);
    if (mode)
        glTextureParameteri(name_, coordinate, mode);
}

// The overloads chain, so the three-coordinate form sets S, then T, then R.
void Texture::SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t, gpu::ETextureWrap r)
{
    SetWrap(s, t);
    SetWrapOf(GL_TEXTURE_WRAP_R, r);
}

void Texture::SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t)
{
    SetWrap(s);
    SetWrapOf(GL_TEXTURE_WRAP_T, t);
}

void Texture::SetWrap(gpu::ETextureWrap s)
{
    SetWrapOf(GL_TEXTURE_WRAP_S, s);
}

// Fills levels 1 and up from level 0 inside the storage that Allocate fixed. The number of levels
// does not change.
void Texture::GenerateMipmaps()
{
    glGenerateTextureMipmap(name_);
}

} // namespace gl44
} // namespace morv
