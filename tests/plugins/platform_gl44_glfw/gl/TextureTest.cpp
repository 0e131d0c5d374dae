// Textures: storage, images per level, round trips of texels, sampling parameters.

#include <cstdint>
#include <vector>

#include "GlFixture.h"

namespace
{

using namespace morv;

// Checks the OpenGL texture behind gpu::ITexture by querying the driver directly, not the wrapper.
// Desc2D builds 2D descriptions, and Parameter reads a texture parameter through the gl44::Texture
// name, so Allocate, SetFilter and SetWrap are checked against real driver state. Make stores each
// created texture in textures_, and TearDown empties that before the base TearDown runs. RoundTrip
// allocates one 3x2 level, uploads texels and downloads them in the same format so the two can be
// compared.
gpu::TextureDesc Desc2D(unsigned width, unsigned height, unsigned levels, gpu::ETextureFormat format)
{
    gpu::TextureDesc desc;
    desc.type = gpu::ETextureType::Texture2D;
    desc.width = width;
    desc.height = height;
    desc.levels = levels;
    desc.format = format;
    return desc;
}

GLint Parameter(gpu::ITexture *texture, GLenum name)
{
    GLint value = 0;
    // The cast relies on the device producing gl44::Texture objects; glGetTextureParameteriv takes
    // the texture name directly, so nothing has to be bound.
    glGetTextureParameteriv(static_cast<gl44::Texture *>(texture)->Name(), name, &value);
    return value;
}

class TextureTest : public GlTest
{
protected:
    gpu::ITexture *Make()
    {
        // The device returns a raw pointer, and the unique_ptr makes the fixture delete it.
        textures_.emplace_back(device_->CreateTexture());
        return textures_.back().get();
    }
    void TearDown() override
    {
        // Empties the list first, so every texture is deleted before the base TearDown runs.
        textures_.clear();
        GlTest::TearDown();
    }
    std::vector<std::unique_ptr<gpu::ITexture>> textures_;
};

// Uploads 3x2 texels and reads the level back in the same main-memory format.
template <typename T>
std::vector<T> RoundTrip(gpu::ITexture *texture, gpu::ETextureFormat format, const std::vector<T> &texels)
{
    texture->Allocate(Desc2D(3, 2, 1, format));
    gpu::ImageRegion region;
    region.format = format;
    region.width = 3;
    region.height = 2;
    texture->GetImage(0, 0)->Upload(region, texels.data());
    std::vector<T> back(texels.size());
    // The limit is in bytes, for example 24 floats give 96.
    texture->GetImage(0, 0)->Download(region, int(back.size() * sizeof(T)), back.data());
    return back;
}

TEST_F(TextureTest, TexelsRoundTripInTheirMainMemoryFormat)
{
    // Rows of 3 RGBA8 texels are 12 bytes, already a multiple of four.
    std::vector<uint8_t> rgba8(3 * 2 * 4);
    for (size_t i = 0; i < rgba8.size(); ++i)
        rgba8[i] = uint8_t(i * 11);
    EXPECT_EQ(RoundTrip(Make(), gpu::ETextureFormat::RGBA8, rgba8), rgba8);

    std::vector<float> rgba32f(3 * 2 * 4);
    for (size_t i = 0; i < rgba32f.size(); ++i)
        rgba32f[i] = float(i) * 0.1f - 1.0f;
    // Exact float equality is expected, because RGBA32F keeps 32-bit values unchanged.
    EXPECT_EQ(RoundTrip(Make(), gpu::ETextureFormat::RGBA32F, rgba32f), rgba32f);

    // R16F takes and gives 32-bit floats; these survive the 16-bit storage exactly.
    const std::vector<float> r16f = {0.5f, -2.25f, 1024.0f, 0.0f, 65504.0f, -0.125f};
    EXPECT_EQ(RoundTrip(Make(), gpu::ETextureFormat::R16F, r16f), r16f);
}

TEST_F(TextureTest, AllocateMakesOneImagePerLevelOfLayerZero)
{
    gpu::ITexture *texture = Make();
    // Before Allocate the texture has type None and no images.
    EXPECT_EQ(texture->GetType(), gpu::ETextureType::None);
    EXPECT_EQ(texture->GetImage(0, 0), nullptr);
    texture->Allocate(Desc2D(256, 128, 9, gpu::ETextureFormat::RGBA8));
    EXPECT_EQ(texture->GetType(), gpu::ETextureType::Texture2D);
    for (unsigned level = 0; level < 9; ++level)
    {
        ASSERT_NE(texture->GetImage(level, 0), nullptr) << "level " << level;
        EXPECT_EQ(texture->GetImage(level, 0)->GetType(), gpu::ETextureImageType::Image2D);
    }
    // Levels run from 0 to 8, so 9 is one past the end; layer 1 and level 256 also return null
    // instead of failing.
    EXPECT_EQ(texture->GetImage(9, 0), nullptr);
    EXPECT_EQ(texture->GetImage(0, 1), nullptr);
    EXPECT_EQ(texture->GetImage(256, 0), nullptr);
    // The driver reports immutable storage with all 9 levels.
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_IMMUTABLE_LEVELS), 9);

    gpu::TextureDesc cube = Desc2D(4, 4, 1, gpu::ETextureFormat::RGBA8);
    cube.type = gpu::ETextureType::TextureCube;
    gpu::ITexture *cubeTexture = Make();
    cubeTexture->Allocate(cube);
    // A cube texture's layer-0 images are cube faces, not 2D images.
    EXPECT_EQ(cubeTexture->GetImage(0, 0)->GetType(), gpu::ETextureImageType::CubeFace);
}

TEST_F(TextureTest, TypesTwoAndFourAllocateNothing)
{
    // Raw values 2 and 4 are stored as the type, but no image is made for them.
    for (int type : {2, 4})
    {
        gpu::ITexture *texture = Make();
        gpu::TextureDesc desc = Desc2D(4, 4, 1, gpu::ETextureFormat::RGBA8);
        desc.type = gpu::ETextureType(type);
        texture->Allocate(desc);
        EXPECT_EQ(int(texture->GetType()), type);
        EXPECT_EQ(texture->GetImage(0, 0), nullptr);
    }
}

TEST_F(TextureTest, SecondAllocateAndDeletionReleaseTheOpenGLTexture)
{
    // Created without Make, so this test deletes it itself below.
    gpu::ITexture *texture = device_->CreateTexture();
    texture->Allocate(Desc2D(4, 4, 3, gpu::ETextureFormat::RGBA8));
    GLuint first = static_cast<gl44::Texture *>(texture)->Name();
    EXPECT_TRUE(glIsTexture(first));
    // A second Allocate replaces the OpenGL object, so the first name must no longer be a texture.
    texture->Allocate(Desc2D(4, 4, 1, gpu::ETextureFormat::RGBA8));
    GLuint second = static_cast<gl44::Texture *>(texture)->Name();
    EXPECT_FALSE(glIsTexture(first));
    // The second storage has one level only: no image of the first remains.
    EXPECT_EQ(texture->GetImage(1, 0), nullptr);
    // Deleting the wrapper also deletes its current OpenGL texture.
    delete texture;
    EXPECT_FALSE(glIsTexture(second));
}

struct FilterCase
{
    unsigned levels;
    gpu::ETextureFilter minification;
    gpu::ETextureFilter magnification;
    GLint min;
    GLint mag;
};

TEST_F(TextureTest, FiltersFollowTheLevelsAndTheMagnification)
{
    using F = gpu::ETextureFilter;
    // With one level the minification filter is sent as it is. With several levels, the mipmap
    // variant's choice between levels follows the magnification filter: for example, 9 levels with
    // Nearest and Linear give GL_NEAREST_MIPMAP_LINEAR.
    const FilterCase cases[] = {
        {1, F::Linear, F::Linear, GL_LINEAR, GL_LINEAR},
        {1, F::Nearest, F::Linear, GL_NEAREST, GL_LINEAR},
        {9, F::Linear, F::Linear, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        {9, F::Nearest, F::Linear, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {9, F::Nearest, F::Nearest, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {9, F::Linear, F::Nearest, GL_LINEAR_MIPMAP_NEAREST, GL_NEAREST},
    };
    for (const FilterCase &c : cases)
    {
        gpu::ITexture *texture = Make();
        texture->Allocate(Desc2D(256, 256, c.levels, gpu::ETextureFormat::RGBA8));
        texture->SetFilter(c.minification, c.magnification, 0);
        EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), c.min) << c.levels << " levels";
        EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAG_FILTER), c.mag) << c.levels << " levels";
    }
    // Values outside the enumeration set nothing.
    gpu::ITexture *texture = Make();
    texture->Allocate(Desc2D(4, 4, 1, gpu::ETextureFormat::RGBA8));
    texture->SetFilter(F(7), F(7), 0);
    // These are OpenGL's defaults for a new texture, which shows the unknown filters left both
    // parameters untouched.
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
}

TEST_F(TextureTest, WrapModesSetOnlyTheirCoordinates)
{
    using W = gpu::ETextureWrap;
    gpu::ITexture *texture = Make();
    texture->Allocate(Desc2D(4, 4, 1, gpu::ETextureFormat::RGBA8));
    // The two-argument form sets S and T only, so R keeps its default, GL_REPEAT.
    texture->SetWrap(W::ClampToEdge, W::ClampToEdge);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_R), GL_REPEAT);

    const std::pair<W, GLint> modes[] = {{W::Repeat, GL_REPEAT},
                                         {W::MirroredRepeat, GL_MIRRORED_REPEAT},
                                         {W::MirrorClampToEdge, GL_MIRROR_CLAMP_TO_EDGE},
                                         {W::ClampToEdge, GL_CLAMP_TO_EDGE},
                                         {W::ClampToBorder, GL_CLAMP_TO_BORDER}};
    for (const auto &[wrap, mode] : modes)
    {
        // T stays at MirroredRepeat while S and R step through the table, which shows each
        // coordinate is set independently.
        texture->SetWrap(wrap, W::MirroredRepeat, wrap);
        EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), mode);
        EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
        EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_R), mode);
    }
    // A value outside the table skips that coordinate only.
    texture->SetWrap(W(9), W::Repeat, W(9));
    // S keeps the last mode from the loop, ClampToBorder, while T still changes to Repeat.
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_BORDER);
    EXPECT_EQ(Parameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
}

TEST_F(TextureTest, GeneratedMipmapsAverageLevelZero)
{
    gpu::ITexture *texture = Make();
    texture->Allocate(Desc2D(2, 2, 2, gpu::ETextureFormat::RGBA8));
    // Two texels of 0 and two of 200 average to 100 in the single texel of level 1.
    const uint8_t texels[] = {0, 0, 0, 0, 200, 200, 200, 200, 0, 0, 0, 0, 200, 200, 200, 200};
    gpu::ImageRegion region;
    region.width = 2;
    region.height = 2;
    texture->GetImage(0, 0)->Upload(region, texels);
    texture->GenerateMipmaps();
    uint8_t top[4] = {};
    // The 4-byte limit holds exactly one RGBA8 texel, the whole of level 1.
    texture->GetImage(1, 0)->Download(region, 4, top);
    // A tolerance of 1 allows for rounding in the driver's averaging.
    EXPECT_NEAR(top[0], 100, 1);
}

} // namespace
