#pragma once

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// One mip level of a texture, made by its Allocate; the texture owns it.
class TextureImage : public gpu::ITextureImage
{
public:
    TextureImage(gpu::ETextureImageType type, unsigned texture, int level, int face);

    gpu::ETextureImageType GetType() override;
    void Upload(const gpu::ImageRegion &region, const void *texels) override;
    // Reads the whole level (every face of a cube level) in the region's format.
    void Download(const gpu::ImageRegion &region, int size, void *destination) override;

    unsigned TextureName() const { return texture_; }
    int Level() const { return level_; }

private:
    gpu::ETextureImageType type_;
    unsigned texture_;
    int level_;
    int face_;
};

} // namespace gl44
} // namespace morv
