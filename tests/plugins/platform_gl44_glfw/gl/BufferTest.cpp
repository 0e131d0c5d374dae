// Buffers: upload and download, mapping.

#include <cstring>
#include <vector>

#include "GlFixture.h"

namespace
{

using namespace morv;

using BufferTest = GlTest;

TEST_F(BufferTest, UploadsDownloadsAndMaps)
{
    std::unique_ptr<gpu::IBuffer> buffer(device_->CreateBuffer());
    EXPECT_TRUE(buffer->ReservedQuery());
    buffer->Allocate(16, gpu::EBufferFlags::DynamicStorage | gpu::EBufferFlags::MapRead | gpu::EBufferFlags::MapWrite);
    const char text[] = "0123456789abcdef";
    buffer->Upload(0, 16, text);
    char back[8] = {};
    // Offset 4 for 8 bytes reads characters 4 through 11 of the uploaded text.
    buffer->Download(4, 8, back);
    EXPECT_EQ(std::string(back, 8), "456789ab");

    // Maps bytes 8 to 15: Read lets the test see the uploaded text, and Write lets the memcpy
    // below reach the buffer.
    auto *mapped = static_cast<char *>(buffer->Map(8, 8, gpu::EMapFlags::Read | gpu::EMapFlags::Write));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::string(mapped, 8), "89abcdef");
    std::memcpy(mapped, "XY", 2);
    buffer->Unmap();
    // After Unmap, 'X' and 'Y' have replaced the first two mapped bytes, while 'a' and 'b' are
    // unchanged.
    buffer->Download(8, 4, back);
    EXPECT_EQ(std::string(back, 4), "XYab");
}

} // namespace

namespace
{

TEST_F(BufferTest, ObjectsDeletedWithoutAContextReleaseNothing)
{
    std::unique_ptr<morv::gpu::IBuffer> buffer(device_->CreateBuffer());
    std::unique_ptr<morv::gpu::ITexture> texture(device_->CreateTexture());
    morv::gpu::TextureDesc desc;
    desc.type = morv::gpu::ETextureType::Texture2D;
    desc.width = desc.height = 4;
    texture->Allocate(desc);
    GLFWwindow *window = glfwGetCurrentContext();
    // Both objects are destroyed with no context current; the window's context is then restored
    // for TearDown's error check and the tests that follow.
    glfwMakeContextCurrent(nullptr);
    buffer.reset();
    texture.reset();
    glfwMakeContextCurrent(window);
}

} // namespace
