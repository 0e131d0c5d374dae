#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

class ShaderUniform;

// One stage compiled into a separable program. Deleting the shader releases
// the program and its variables.
class Shader : public gpu::IShader
{
public:
    Shader();
    ~Shader() override;

    // The type last compiled; None before.
    gpu::EShaderType GetType() override;
    // Replaces the program; a failed compile or link keeps the program's log
    // for GetCompileLog. A type outside Vertex..Compute changes nothing and is
    // named in the log. Variables already handed out follow the new program.
    void Compile(gpu::EShaderType type, const std::string &source) override;
    gpu::IShaderVariable *GetVariable(const std::string &name) override;
    bool IsCompiled() override;
    std::string GetCompileLog() override;
    std::vector<gpu::ShaderUniformInfo> GetUniforms() override;

    unsigned Program() const { return program_; }

private:
    unsigned program_;
    gpu::EShaderType type_ = gpu::EShaderType::None;
    bool compiled_ = false;
    std::string log_;
    std::unordered_map<std::string, std::unique_ptr<ShaderUniform>> variables_;
};

} // namespace gl44
} // namespace morv
