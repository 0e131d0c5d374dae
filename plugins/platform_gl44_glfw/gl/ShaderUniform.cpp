/*
 * Writes values to one uniform of one program through the program uniform functions, which need
 * neither the program nor a pipeline to be bound. Every Set forwards to the matching Assign.
 * Shader::Compile uses Rebind to point the variable at a new program and location.
 */
#include "ShaderUniform.h"

#include <glm/gtc/type_ptr.hpp>

#include "Gl.h"

namespace morv
{
namespace gl44
{

ShaderUniform::ShaderUniform(unsigned program, int location) : program_(program), location_(location) {}

void ShaderUniform::Rebind(unsigned newProgram, int newLocation)
{
    program_ = newProgram;
    location_ = newLocation;
}

void ShaderUniform::Assign(const glm::mat4 &value)
{
    // GL_FALSE leaves the matrix as glm stores it, column by column, which is the order OpenGL
    // expects.
    glProgramUniformMatrix4fv(program_, location_, 1, GL_FALSE, glm::value_ptr(value));
}

void ShaderUniform::Assign(const glm::vec4 &value)
{
    glProgramUniform4fv(program_, location_, 1, glm::value_ptr(value));
}

void ShaderUniform::Assign(const glm::vec3 &value)
{
    glProgramUniform3fv(program_, location_, 1, glm::value_ptr(value));
}

void ShaderUniform::Assign(const glm::vec2 &value)
{
    glProgramUniform2fv(program_, location_, 1, glm::value_ptr(value));
}

void ShaderUniform::Assign(float value)
{
    glProgramUniform1f(program_, location_, value);
}

void ShaderUniform::Assign(unsigned value)
{
    glProgramUniform1ui(program_, location_, value);
}

void ShaderUniform::Assign(int value)
{
    glProgramUniform1i(program_, location_, value);
}

void ShaderUniform::Assign(bool value)
{
    // Booleans go out as an integer uniform, 1 for true and 0 for false.
    glProgramUniform1i(program_, location_, value ? 1 : 0);
}

void ShaderUniform::Set(const glm::mat4 &value)
{
    Assign(value);
}

void ShaderUniform::Set(const glm::vec4 &value)
{
    Assign(value);
}

void ShaderUniform::Set(const glm::vec3 &value)
{
    Assign(value);
}

void ShaderUniform::Set(const glm::vec2 &value)
{
    Assign(value);
}

void ShaderUniform::Set(float value)
{
    Assign(value);
}

void ShaderUniform::Set(unsigned value)
{
    Assign(value);
}

void ShaderUniform::Set(int value)
{
    Assign(value);
}

void ShaderUniform::Set(bool value)
{
    Assign(value);
}

} // namespace gl44
} // namespace morv
