/*
 * Uploads and reads back one mip level of a texture, addressed by its OpenGL name through direct
 * state access calls. The region's engine format is turned into the client format and type that
 * describe the texels in memory. An image keeps only the texture name, level and face given at
 * construction, and holds no ownership of the texture.
 */
#include "TextureImage.h"

#include "Gl.h"

namespace morv
{
namespace gl44
{

namespace
{

// The format and type arguments that glTextureSubImage* and glGetTextureImage take to read or
// write texels in memory.
struct PixelTransfer
{
    GLenum format;
    GLenum type;
};

// How texels of each format lie in main memory. R16F data is 32-bit float:
// OpenGL converts it.
PixelTransfer Transfer(gpu::ETextureFormat format)
{
    switch (format)
    {
    case gpu::ETextureFormat::RGBA8:
        return {GL_RGBA, GL_UNSIGNED_BYTE};
    case gpu::ETextureFormat::RGBA16F:
        return {GL_RGBA, GL_HALF_FLOAT};
    case gpu::ETextureFormat::RGBA32F:
        return {GL_RGBA, GL_FLOAT};
    case gpu::ETextureFormat::R8:
        return {GL_RED, GL_UNSIGNED_BYTE};
    case gpu::ETextureFormat::R8UI:
        return {GL_RED_INTEGER, GL_UNSIGNED_BYTE};
    case gpu::ETextureFormat::R32UI:
        return {GL_RED_INTEGER, GL_UNSIGNED_INT};
    case gpu::ETextureFormat::R16F:
        return {GL_RED, GL_FLOAT};
    case gpu::ETextureFormat::R32F:
        return {GL_RED, GL_FLOAT};
    }
    // Values outside the enumeration give {0, 0}, and these reach the GL call unchanged.
    return {0, 0};
}

} // namespace

TextureImage::TextureImage(gpu::ETextureImageType type, unsigned texture, int level, int face)
    : type_(type), texture_(texture), level_(level), face_(face)
{}

gpu::ETextureImageType TextureImage::GetType()
{
    return type_;
}

// texels must be laid out as Transfer gives for region.format. The image's own type picks the
// call, and a type not listed uploads nothing.
void TextureImage::Upload(const gpu::ImageRegion &region, const void *texels)
{
    PixelTransfer transfer = Transfer(region.format);
    switch (type_)
    {
    case gpu::ETextureImageType::Image1D:
        glTextureSubImage1D(texture_, level_, region.x, GLsizei(region.width), transfer.format, transfer.type, texels);
        break;
    case gpu::ETextureImageType::Image2D:
        glTextureSubImage2D(texture_, level_, region.x, region.y, GLsizei(region.width), GLsizei(region.height),
                            transfer.format, transfer.type, texels);
        break;
    case gpu::ETextureImageType::Image3D:
        glTextureSubImage3D(texture_, level_, region.x, region.y, region.z, GLsizei(region.width),
                            GLsizei(region.height), GLsizei(region.depth), transfer.format, transfer.type, texels);
        break;
    case gpu::ETextureImageType::CubeFace:
        // glTextureSubImage3D addresses a cube face as a layer: face_ goes in the z offset with
        // depth 1. region.z and region.depth are not read here.
        glTextureSubImage3D(texture_, level_, region.x, region.y, face_, GLsizei(region.width), GLsizei(region.height),
                            1, transfer.format, transfer.type, texels);
        break;
    }
}

// size is the byte capacity of destination, passed on to glGetTextureImage. Of the region, only
// its format is used; its position and extent are not.
void TextureImage::Download(const gpu::ImageRegion &region, int size, void *destination)
{
    PixelTransfer transfer = Transfer(region.format);
    glGetTextureImage(texture_, level_, transfer.format, transfer.type, size, destination);
}

} // namespace gl44
} // namespace morv
