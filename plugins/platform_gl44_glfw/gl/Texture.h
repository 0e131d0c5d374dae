#pragma once

#include <memory>
#include <unordered_map>

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

class TextureImage;

// A texture with immutable storage and one image per mip level (layer 0).
// Deleting it, or allocating it again, releases the OpenGL texture and its images.
class Texture : public gpu::ITexture
{
public:
    Texture();
    ~Texture() override;

    gpu::ETextureType GetType() override;
    void Allocate(const gpu::TextureDesc &desc) override;
    gpu::ITextureImage *GetImage(unsigned level, unsigned layer) override;
    // With several levels the choice between levels follows the magnification:
    // linear between levels when it is Linear.
    void SetFilter(gpu::ETextureFilter minification, gpu::ETextureFilter magnification, int unused) override;
    void SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t, gpu::ETextureWrap r) override;
    void SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t) override;
    void SetWrap(gpu::ETextureWrap s) override;
    void GenerateMipmaps() override;

    // The OpenGL name; all bits set before Allocate.
    unsigned Name() const { return name_; }

private:
    void Release();
    void SetWrapOf(unsigned coordinate, gpu::ETextureWrap wrap);

    unsigned name_;
    gpu::ETextureType type_ = gpu::ETextureType::None;
    // Key: layer * 256 + level.
    std::unordered_map<unsigned, std::unique_ptr<TextureImage>> images_;
    bool mipmapped_ = false;
};

} // namespace gl44
} // namespace morv
