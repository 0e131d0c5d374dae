#pragma once

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// One uniform of a shader's program, assigned at once with the program
// uniform functions; location -1 (no such uniform) makes every assignment a no-op.
class ShaderUniform : public gpu::IShaderVariable
{
public:
    ShaderUniform(unsigned program, int location);

    void Assign(const glm::mat4 &value) override;
    void Assign(const glm::vec4 &value) override;
    void Assign(const glm::vec3 &value) override;
    void Assign(const glm::vec2 &value) override;
    void Assign(float value) override;
    void Assign(unsigned value) override;
    void Assign(int value) override;
    void Assign(bool value) override;
    void Set(const glm::mat4 &value) override;
    void Set(const glm::vec4 &value) override;
    void Set(const glm::vec3 &value) override;
    void Set(const glm::vec2 &value) override;
    void Set(float value) override;
    void Set(unsigned value) override;
    void Set(int value) override;
    void Set(bool value) override;

    // Points the variable at a recompiled program.
    void Rebind(unsigned newProgram, int newLocation);

private:
    unsigned program_;
    int location_;
};

} // namespace gl44
} // namespace morv
