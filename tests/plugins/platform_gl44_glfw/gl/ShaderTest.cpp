// Shaders, their variables and pipelines.

#include "GlFixture.h"

#include <algorithm>

#include "LogCapture.h"
#include "gl/ShaderPipeline.h"

namespace
{

using namespace morv;

const char *const kPixel = R"(#version 440 core
uniform int flag;
uniform vec3 tint;
out vec4 colour;
void main() { colour = vec4(tint, float(flag)); }
)";

// Reads the uniform's value straight from GL, bypassing the shader's variables, to check what Set
// and Assign wrote.
GLint UniformInt(gpu::IShader *shader, const char *name)
{
    GLuint program = static_cast<gl44::Shader *>(shader)->Program();
    GLint value = -1;
    glGetUniformiv(program, glGetUniformLocation(program, name), &value);
    return value;
}

using ShaderTest = GlTest;

// The log is the caller's to report with the source's name; standard output
// (a player's trigger log) gets nothing.
TEST_F(ShaderTest, AFailedCompileKeepsTheLogForTheCaller)
{
    std::unique_ptr<gpu::IShader> shader(device_->CreateShader());
    EXPECT_FALSE(shader->IsCompiled());
    EXPECT_EQ(shader->GetCompileLog(), "");
    ::testing::internal::CaptureStdout();
    shader->Compile(gpu::EShaderType::Pixel, "#version 440 core\nvoid main() { undeclared = 1; }\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    const std::string log = shader->GetCompileLog();
    EXPECT_NE(log.find("undeclared"), std::string::npos) << log;
    EXPECT_NE(log.find("0:2("), std::string::npos) << log;
    EXPECT_FALSE(shader->IsCompiled());
    glGetError(); // The failed program is still the shader's; nothing else to clear.

    shader->Compile(gpu::EShaderType::Pixel, kPixel);
    EXPECT_TRUE(shader->IsCompiled());
    EXPECT_EQ(shader->GetCompileLog(), "") << "the log of an earlier compile stays";
}

// What a shader reads is listed by name and type; an unused declaration is
// dropped by the compiler and so not listed, and a failed compile lists none.
TEST_F(ShaderTest, ListsTheUniformsTheProgramUses)
{
    std::unique_ptr<gpu::IShader> shader(device_->CreateShader());
    // Before any compile, no uniforms are listed.
    EXPECT_TRUE(shader->GetUniforms().empty());
    shader->Compile(gpu::EShaderType::Pixel, R"(#version 440 core
uniform int flag;
uniform vec3 tint;
uniform float level;
uniform float unused;
uniform sampler2D image;
out vec4 colour;
void main() { colour = vec4(tint * level, float(flag)) + texture(image, vec2(0.5)); }
)");
    std::vector<std::pair<std::string, std::string>> listed;
    for (const gpu::ShaderUniformInfo &uniform : shader->GetUniforms())
        listed.emplace_back(uniform.name, uniform.type);
    // Sorted so that the order of the listing does not matter to the check.
    std::sort(listed.begin(), listed.end());
    // 'unused' is absent because the compiler drops it; the sampler counts as a uniform.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"flag", "int"}, {"image", "sampler2D"}, {"level", "float"}, {"tint", "vec3"}};
    EXPECT_EQ(listed, expected);

    shader->Compile(gpu::EShaderType::Pixel, "#version 440 core\nvoid main() { undeclared = 1; }\n");
    // A failed recompile empties the list that the earlier compile filled.
    EXPECT_TRUE(shader->GetUniforms().empty());
    glGetError();
}

TEST_F(ShaderTest, ATypeOutsideTheStagesLeavesTheShaderAsItWas)
{
    std::unique_ptr<gpu::IShader> shader(device_->CreateShader());
    EXPECT_EQ(shader->GetType(), gpu::EShaderType::None);
    shader->Compile(gpu::EShaderType::Pixel, kPixel);
    EXPECT_EQ(shader->GetType(), gpu::EShaderType::Pixel);
    GLuint program = static_cast<gl44::Shader *>(shader.get())->Program();

    // 0 and 7 lie on either side of the accepted range 1 to 6 that the message names.
    for (int type : {0, 7})
    {
        morv::test::LogCapture log;
        shader->Compile(gpu::EShaderType(type), kPixel);
        EXPECT_EQ(log.Text(), "gl44-glfw: cannot compile a shader of type " + std::to_string(type) +
                                  " (expected 1 to 6, vertex to compute); the shader is unchanged\n");
        EXPECT_EQ(shader->GetType(), gpu::EShaderType::Pixel);
        // The rejected compile neither deleted nor replaced the program.
        EXPECT_EQ(static_cast<gl44::Shader *>(shader.get())->Program(), program);
    }
}

TEST_F(ShaderTest, VariablesAreKeptPerNameAndFollowARecompile)
{
    std::unique_ptr<gpu::IShader> shader(device_->CreateShader());
    shader->Compile(gpu::EShaderType::Pixel, kPixel);

    // Static for the same reason as in the draw tests: the lambda below has no captures.
    static int queries = 0;
    queries = 0;
    static PFNGLGETUNIFORMLOCATIONPROC original;
    original = glad_glGetUniformLocation;
    glad_glGetUniformLocation = [](GLuint program, const GLchar *name) {
        ++queries;
        return original(program, name);
    };
    gpu::IShaderVariable *flag = shader->GetVariable("flag");
    // The second lookup of the same name returns the stored variable without another location
    // query, so queries stays at 1.
    EXPECT_EQ(shader->GetVariable("flag"), flag);
    glad_glGetUniformLocation = original;
    EXPECT_EQ(queries, 1);

    // Set and Assign both reach the program at once, as the GL read-back shows.
    flag->Set(true);
    EXPECT_EQ(UniformInt(shader.get(), "flag"), 1);
    flag->Assign(false);
    EXPECT_EQ(UniformInt(shader.get(), "flag"), 0);
    // A name the program lacks: assignments do nothing.
    shader->GetVariable("absent")->Set(glm::vec4(1.0f));

    GLuint first = static_cast<gl44::Shader *>(shader.get())->Program();
    shader->Compile(gpu::EShaderType::Pixel, kPixel);
    // Recompiling deletes the old program, yet the same variable object remains and its writes
    // reach the new program.
    EXPECT_FALSE(glIsProgram(first));
    EXPECT_EQ(shader->GetVariable("flag"), flag);
    flag->Set(7);
    EXPECT_EQ(UniformInt(shader.get(), "flag"), 7);
}

TEST_F(ShaderTest, PipelinesKeepTheirShadersPerStage)
{
    std::unique_ptr<gpu::IShader> pixel(device_->CreateShader());
    pixel->Compile(gpu::EShaderType::Pixel, kPixel);
    std::unique_ptr<gpu::IShaderPipeline> pipeline(device_->CreateShaderPipeline());
    EXPECT_EQ(pipeline->GetShader(gpu::EShaderStage::Pixel), nullptr);
    pipeline->SetShader(gpu::EShaderStage::Pixel, pixel.get());
    EXPECT_EQ(pipeline->GetShader(gpu::EShaderStage::Pixel), pixel.get());

    GLuint name = static_cast<gl44::ShaderPipeline *>(pipeline.get())->Name();
    GLint program = 0;
    // GL_FRAGMENT_SHADER asks the pipeline object which program serves the pixel stage.
    glGetProgramPipelineiv(name, GL_FRAGMENT_SHADER, &program);
    EXPECT_EQ(GLuint(program), static_cast<gl44::Shader *>(pixel.get())->Program());

    // Null is recorded, while the pipeline keeps the stage's program.
    pipeline->SetShader(gpu::EShaderStage::Pixel, nullptr);
    EXPECT_EQ(pipeline->GetShader(gpu::EShaderStage::Pixel), nullptr);
    glGetProgramPipelineiv(name, GL_FRAGMENT_SHADER, &program);
    EXPECT_EQ(GLuint(program), static_cast<gl44::Shader *>(pixel.get())->Program());
}

} // namespace
