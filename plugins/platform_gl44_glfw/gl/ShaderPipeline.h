#pragma once

#include <unordered_map>

#include <morv/Gpu.h>

namespace morv
{
namespace gl44
{

// A program pipeline combining one separable program per stage. The shaders
// are not owned and must come from this device. Deleting it releases the pipeline.
class ShaderPipeline : public gpu::IShaderPipeline
{
public:
    ShaderPipeline();
    ~ShaderPipeline() override;

    // A null shader is recorded, but the pipeline keeps the stage's program.
    void SetShader(gpu::EShaderStage stage, gpu::IShader *shader) override;
    gpu::IShader *GetShader(gpu::EShaderStage stage) override;

    unsigned Name() const { return pipeline_; }

private:
    unsigned pipeline_ = 0;
    std::unordered_map<gpu::EShaderStage, gpu::IShader *> shaders_;
};

} // namespace gl44
} // namespace morv
