#include <morv/Gpu.h>

#include <morv/Engine.h>
#include <morv/Log.h>
#include <morv/Pixmap.h>

namespace morv
{
namespace gpu
{

namespace
{

ETextureFormat TextureFormatOf(EPixmapFormat format)
{
    switch (format)
    {
    case EPixmapFormat::Float16:
        return ETextureFormat::RGBA16F;
    case EPixmapFormat::Float32:
        return ETextureFormat::RGBA32F;
    default:
        return ETextureFormat::RGBA8;
    }
}

// A full mip chain: the number of significant bits of the larger size, at least one.
unsigned MipLevels(unsigned width, unsigned height)
{
    unsigned levels = 0;
    for (unsigned bits = width | height; bits != 0; bits >>= 1)
        ++levels;
    return levels == 0 ? 1 : levels;
}

} // namespace

ITexture::ITexture() = default;
ITexture::~ITexture() = default;

void ITexture::CreateFromPixmap(Pixmap *pixmap, bool mipmaps)
{
    if (!pixmap)
        return;
    const ETextureFormat format = TextureFormatOf(pixmap->Format());
    // OpenGL refuses such storage with nothing but an error flag, and the texture draws dark.
    const unsigned maxSize = Engine::gGraphicsDevice ? Engine::gGraphicsDevice->MaxTextureSize() : 0;
    if (maxSize != 0 && (pixmap->Width() > maxSize || pixmap->Height() > maxSize))
    {
        LogLine(Severity::Error, "morv") << "cannot make a texture of " << pixmap->Width() << " x " << pixmap->Height()
                                         << " pixels: the graphics device's limit is " << maxSize << " x " << maxSize
                                         << "; the texture stays empty";
        return;
    }

    TextureDesc desc;
    desc.type = ETextureType::Texture2D;
    desc.width = pixmap->Width();
    desc.height = pixmap->Height();
    desc.depth = 0;
    desc.levels = mipmaps ? MipLevels(pixmap->Width(), pixmap->Height()) : 1;
    desc.reserved = 0;
    desc.format = format;
    Allocate(desc);

    // The upload reads four channels per pixel: anything else would read past the buffer.
    if (pixmap->Pixels() && pixmap->NumChannels() != 4)
        LogLine(Severity::Error, "morv") << "cannot upload a pixmap of " << pixmap->NumChannels()
                                         << " channels; 4 expected";
    ITextureImage *image = GetImage(0, 0);
    if (image && pixmap->Pixels() && pixmap->NumChannels() == 4)
    {
        ImageRegion region;
        region.format = format;
        region.x = 0;
        region.y = 0;
        region.z = 0;
        region.width = pixmap->Width();
        region.height = pixmap->Height();
        region.depth = 0;
        image->Upload(region, pixmap->Pixels());
    }

    if (mipmaps)
        GenerateMipmaps();
}

} // namespace gpu
} // namespace morv
