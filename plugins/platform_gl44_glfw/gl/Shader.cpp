/*
 * Compiles one shader stage into a separable program and hands out uniform variables for it.
 * Compile replaces the whole program and records the link status and log that IsCompiled and
 * GetCompileLog report. It then moves every cached variable onto the new program. GetUniforms
 * queries the linked program for its active uniforms. GetVariable creates each variable once per
 * name and keeps it for the shader's lifetime.
 */
#include "Shader.h"

#include <vector>

#include <morv/Log.h>

#include "Gl.h"
#include "LogComponent.h"
#include "ShaderUniform.h"

namespace morv
{
namespace gl44
{

namespace
{

// Marks that Compile has not yet created a program.
const unsigned kNoProgram = ~0u;

GLenum StageType(gpu::EShaderType type)
{
    switch (type)
    {
    case gpu::EShaderType::Vertex:
        return GL_VERTEX_SHADER;
    case gpu::EShaderType::Hull:
        return GL_TESS_CONTROL_SHADER;
    case gpu::EShaderType::Domain:
        return GL_TESS_EVALUATION_SHADER;
    case gpu::EShaderType::Geometry:
        return GL_GEOMETRY_SHADER;
    case gpu::EShaderType::Pixel:
        return GL_FRAGMENT_SHADER;
    case gpu::EShaderType::Compute:
        return GL_COMPUTE_SHADER;
    case gpu::EShaderType::None:
        break;
    }
    // None and any value outside the enumeration give 0, which Compile refuses.
    return 0;
}

const char *TypeName(GLenum type)
{
    switch (type)
    {
    case GL_FLOAT:
        return "float";
    case GL_FLOAT_VEC2:
        return "vec2";
    case GL_FLOAT_VEC3:
        return "vec3";
    case GL_FLOAT_VEC4:
        return "vec4";
    case GL_INT:
        return "int";
    case GL_UNSIGNED_INT:
        return "uint";
    case GL_BOOL:
        return "bool";
    case GL_FLOAT_MAT3:
        return "mat3";
    case GL_FLOAT_MAT4:
        return "mat4";
    case GL_SAMPLER_2D:
        return "sampler2D";
    default:
        // Any type not listed, such as other sampler kinds or mat2, is reported as "other".
        return "other";
    }
}

} // namespace

Shader::Shader() : program_(kNoProgram) {}

Shader::~Shader()
{
    if (program_ != kNoProgram && ContextIsCurrent())
        glDeleteProgram(program_);
}

gpu::EShaderType Shader::GetType()
{
    return type_;
}

void Shader::Compile(gpu::EShaderType stage, const std::string &source)
{
    GLenum glType = StageType(stage);
    if (glType == 0)
    {
        LogLine(Severity::Error, kLogComponent) << "cannot compile a shader of type " << int(stage)
                                                << " (expected 1 to 6, vertex to compute); the shader is unchanged";
        return;
    }
    if (program_ != kNoProgram)
        glDeleteProgram(program_);

    const char *text = source.c_str();
    // Compiles and links in one call. A compile error therefore shows up as a failed link status,
    // with the compiler's messages in the program's log.
    program_ = glCreateShaderProgramv(glType, 1, &text);
    type_ = stage;

    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    compiled_ = linked != 0;
    log_.clear();
    if (!linked)
    {
        std::vector<char> log(65536, '\0');
        // At most 65535 characters are read into the 65536-byte zeroed buffer, so the copy into
        // log_ always ends at a terminator; longer logs are cut short.
        glGetProgramInfoLog(program_, 65535, nullptr, log.data());
        log_ = log.data();
    }

    // A deleted program's name may be reused by another shader: variables move
    // to the new program rather than keep addressing the old name.
    for (auto &entry : variables_)
        entry.second->Rebind(program_, glGetUniformLocation(program_, entry.first.c_str()));
}

bool Shader::IsCompiled()
{
    return compiled_;
}

std::string Shader::GetCompileLog()
{
    return log_;
}

std::vector<gpu::ShaderUniformInfo> Shader::GetUniforms()
{
    std::vector<gpu::ShaderUniformInfo> uniforms;
    if (!compiled_)
        return uniforms;
    GLint count = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORMS, &count);
    GLint longest = 0;
    glGetProgramiv(program_, GL_ACTIVE_UNIFORM_MAX_LENGTH, &longest);
    // The buffer is one byte longer than the longest name including its terminator, and at least
    // two bytes, so a program with no uniforms still gets a valid buffer.
    std::vector<char> name(static_cast<size_t>(longest > 0 ? longest : 1) + 1, '\0');
    for (GLint index = 0; index < count; ++index)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program_, static_cast<GLuint>(index), static_cast<GLsizei>(name.size()), &length, &size,
                           &type, name.data());
        uniforms.push_back({std::string(name.data(), static_cast<size_t>(length)), TypeName(type)});
    }
    return uniforms;
}

gpu::IShaderVariable *Shader::GetVariable(const std::string &name)
{
    auto found = variables_.find(name);
    if (found != variables_.end())
        return found->second.get();
    GLint location = glGetUniformLocation(program_, name.c_str());
    // The variable is cached even when its location is -1, so a uniform that a later Compile adds
    // is picked up by Rebind.
    auto &variable = variables_[name];
    variable = std::make_unique<ShaderUniform>(program_, location);
    return variable.get();
}

} // namespace gl44
} // namespace morv
