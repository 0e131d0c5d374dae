// Both loaders in a staged run with the real platform: a shader file compiled
// by the OpenGL device, whose compiler messages keep the file's line numbers,
// and a PNG that reaches a texture unchanged.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lodepng.h>

#include <morv/Cache.h>
#include <morv/Engine.h>
#include <morv/Gpu.h>
#include <morv/Pixmap.h>
#include <morv/Platform.h>

#include "GlErrorCheck.h"
#include "LogCapture.h"
#include "TemporaryDirectory.h"

namespace
{

using morv::Engine;
using morv::gpu::EShaderType;
using morv::gpu::IShader;

// A run directory of its own: the staged plug-ins under ./plugins, files under ./data.
class StagedLoadersTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    void SetUp() override
    {
        run_ = std::make_unique<morv::test::RunDirectory>("morv-loaders-gl");
        ASSERT_FALSE(run_->Root().empty());
        run_->LinkStagedPlugins(MORV_STAGE_DIR);
        run_->MakeDirectory("data/shaders");
        run_->MakeDirectory("data/images");

        const morv::StartResult started = Engine::Initialize("gl44-glfw");
        ASSERT_TRUE(started) << started.message;
        ASSERT_NE(Engine::gFilesystem, nullptr);
        const morv::StartResult context = Engine::CreateContext(64, 48, false);
        ASSERT_TRUE(context) << context.message;
    }

    void TearDown() override
    {
        // The cache owns nothing: what the test loaded goes before the context does.
        for (const std::string &name : shaders_)
            delete Engine::gCache->Get<IShader>(name);
        for (const std::string &name : pixmaps_)
            delete Engine::gCache->Get<morv::Pixmap>(name);
        Engine::Terminate();
        run_.reset();
    }

    static void Write(const std::string &path, const std::string &content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    std::vector<std::string> shaders_;
    std::vector<std::string> pixmaps_;

private:
    std::unique_ptr<morv::test::RunDirectory> run_;
};

TEST_F(StagedLoadersTest, ShaderCompilesForTheStageItsDirectiveNames)
{
    Write("data/shaders/fill_ps.glsl", "#pragma stage pixel\r\n"
                                       "#version 440 core\r\n"
                                       "layout(location = 0) out vec4 color;\r\n"
                                       "void main() { color = vec4(1.0, 0.5, 0.25, 1.0); }\r\n");
    shaders_.push_back("shaders/fill_ps.glsl");
    testing::internal::CaptureStdout();
    IShader *shader = Engine::gCache->Get<IShader>("shaders/fill_ps.glsl");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetType(), EShaderType::Pixel);
    EXPECT_EQ(Engine::gCache->Get<IShader>("shaders/fill_ps.glsl"), shader);
}

TEST_F(StagedLoadersTest, AnObjectIsHandedOutOnlyAsTheTypeItsLoaderMade)
{
    Write("data/shaders/fill_ps.glsl", "#pragma stage pixel\n#version 440 core\n"
                                       "layout(location = 0) out vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    shaders_.push_back("shaders/fill_ps.glsl");
    // A sprite whose image names a shader: no pixmap, and the loader that made it is named.
    EXPECT_EQ(Engine::gCache->Get<morv::Pixmap>("shaders/fill_ps.glsl"), nullptr);
    EXPECT_EQ(Engine::gCache->LoaderOf("shaders/fill_ps.glsl"), "/loader/glsl");
    EXPECT_NE(Engine::gCache->Get<IShader>("shaders/fill_ps.glsl"), nullptr);

    // The last extension picks the loader: a PNG named ".glsl.png" is an image.
    std::vector<unsigned char> png;
    ASSERT_EQ(lodepng::encode(png, std::vector<unsigned char>(16, 200), 2, 2), 0u);
    Write("data/images/star.glsl.png", std::string(png.begin(), png.end()));
    pixmaps_.push_back("images/star.glsl.png");
    morv::Pixmap *pixmap = Engine::gCache->Get<morv::Pixmap>("images/star.glsl.png");
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->Width(), 2u);
    EXPECT_EQ(Engine::gCache->LoaderOf("images/star.glsl.png"), "/loader/png");
    EXPECT_EQ(Engine::gCache->Get<IShader>("images/star.glsl.png"), nullptr);
}

TEST_F(StagedLoadersTest, CompilerErrorNamesTheFilesLine)
{
    // The directives on lines 2 and 4 become empty lines; the error stands on line 7.
    Write("data/shaders/broken_ps.glsl", "#version 440 core\r\n"
                                         "#pragma stage pixel\r\n"
                                         "layout(location = 0) out vec4 color;\r\n"
                                         "#pragma stage fragment\r\n"
                                         "void main()\r\n"
                                         "{\r\n"
                                         "    color = undeclared_colour;\r\n"
                                         "}\r\n");
    shaders_.push_back("shaders/broken_ps.glsl");
    testing::internal::CaptureStdout();
    morv::test::LogCapture messages;
    IShader *shader = Engine::gCache->Get<IShader>("shaders/broken_ps.glsl");
    const std::string errors = messages.Text();
    // Standard output is the trigger log's: nothing of the compiler goes there.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The compiler's lines through the log, at the file's line (Mesa writes
    // "0:7(13): error: ..."); the loader still hands back the shader.
    EXPECT_EQ(errors.rfind("morvloader_glsl: shaders/broken_ps.glsl:7:", 0), 0u) << errors;
    EXPECT_NE(errors.find("undeclared_colour"), std::string::npos) << errors;
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetType(), EShaderType::Pixel);
    EXPECT_FALSE(shader->IsCompiled());
    EXPECT_NE(shader->GetCompileLog().find("0:7("), std::string::npos) << shader->GetCompileLog();
}

TEST_F(StagedLoadersTest, PngReachesATextureUnchanged)
{
    const std::vector<unsigned char> rgba = {255, 0, 0, 255, 0,   255, 0,   128, 0, 0, 255, 0,
                                             1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7,   6};
    std::vector<unsigned char> png;
    ASSERT_EQ(lodepng::encode(png, rgba, 2, 3), 0u);
    Write("data/images/sheet.png", std::string(png.begin(), png.end()));
    pixmaps_.push_back("images/sheet.png");

    morv::Pixmap *pixmap = Engine::gCache->Get<morv::Pixmap>("images/sheet.png");
    ASSERT_NE(pixmap, nullptr);
    ASSERT_EQ(pixmap->ByteSize(), 24u);
    std::unique_ptr<morv::gpu::ITexture> texture(Engine::gGraphicsDevice->CreateTexture());
    texture->CreateFromPixmap(pixmap, false);
    morv::gpu::ImageRegion region;
    region.width = 2;
    region.height = 3;
    std::vector<unsigned char> texels(24, 0xee);
    texture->GetImage(0, 0)->Download(region, int(texels.size()), texels.data());
    EXPECT_EQ(texels, rgba);
}

} // namespace
