/*
 * Implements every graphics interface with objects that keep at most what a caller can read back
 * and otherwise ignore the call. The device hands out new objects through its Create methods.
 * Shaders record their stage and declared uniforms and make one variable per name on demand,
 * pipelines keep a shader per stage, and textures keep their type and one image. Drawing and state
 * calls return at once.
 */
#include "NullDevice.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace morv::gpu;

namespace
{

class NullVariable : public IShaderVariable
{
public:
    void Assign(const glm::mat4 &) override {}
    void Assign(const glm::vec4 &) override {}
    void Assign(const glm::vec3 &) override {}
    void Assign(const glm::vec2 &) override {}
    void Assign(float) override {}
    void Assign(unsigned) override {}
    void Assign(int) override {}
    void Assign(bool) override {}
    void Set(const glm::mat4 &) override {}
    void Set(const glm::vec4 &) override {}
    void Set(const glm::vec3 &) override {}
    void Set(const glm::vec2 &) override {}
    void Set(float) override {}
    void Set(unsigned) override {}
    void Set(int) override {}
    void Set(bool) override {}
};

class NullShader : public IShader
{
public:
    EShaderType GetType() override { return type_; }
    // Scans the source word by word; a word "uniform" takes the next two words as type and name,
    // and the name is cut at its first ';'. For "uniform mat4 uView;" this gives type mat4 and
    // name uView. Each call replaces the previous list.
    void Compile(EShaderType type, const std::string &source) override
    {
        type_ = type;
        // What the shader declares, as a driver would list what it uses:
        // "uniform TYPE NAME;" lines.
        uniforms_.clear();
        std::istringstream lines(source);
        std::string word;
        while (lines >> word)
        {
            ShaderUniformInfo uniform;
            if (word == "uniform" && lines >> uniform.type >> uniform.name)
            {
                uniform.name = uniform.name.substr(0, uniform.name.find(';'));
                uniforms_.push_back(uniform);
            }
        }
    }
    std::vector<ShaderUniformInfo> GetUniforms() override { return uniforms_; }
    // Any name, declared or not, gets a variable, made on first request and kept in the map. Later
    // requests return the same pointer, which the shader owns.
    IShaderVariable *GetVariable(const std::string &name) override
    {
        auto &variable = variables_[name];
        if (!variable)
            variable = std::make_unique<NullVariable>();
        return variable.get();
    }
    // True once Compile has run with a type other than None.
    bool IsCompiled() override { return type_ != EShaderType::None; }
    std::string GetCompileLog() override { return {}; }

private:
    EShaderType type_ = EShaderType::None;
    std::map<std::string, std::unique_ptr<NullVariable>> variables_;
    std::vector<ShaderUniformInfo> uniforms_;
};

class NullPipeline : public IShaderPipeline
{
public:
    // The stage value is masked to 0..7, so it always indexes inside the eight slots. Slots start
    // empty, so GetShader returns nullptr for a stage that was never set.
    void SetShader(EShaderStage stage, IShader *shader) override { shaders_[int(stage) & 7] = shader; }
    IShader *GetShader(EShaderStage stage) override { return shaders_[int(stage) & 7]; }

private:
    IShader *shaders_[8] = {};
};

class NullImage : public ITextureImage
{
public:
    ETextureImageType GetType() override { return ETextureImageType::Image2D; }
    void Upload(const ImageRegion &, const void *) override {}
    void Download(const ImageRegion &, int, void *) override {}
};

class NullTexture : public ITexture
{
public:
    ETextureType GetType() override { return type_; }
    void Allocate(const TextureDesc &desc) override { type_ = desc.type; }
    // Only level 0, layer 0 exists, and only after Allocate has set a type other than None. The
    // image is a member, so it lives and dies with the texture.
    ITextureImage *GetImage(unsigned level, unsigned layer) override
    {
        return level == 0 && layer == 0 && type_ != ETextureType::None ? &image_ : nullptr;
    }
    void SetFilter(ETextureFilter, ETextureFilter, int) override {}
    void SetWrap(ETextureWrap, ETextureWrap, ETextureWrap) override {}
    void SetWrap(ETextureWrap, ETextureWrap) override {}
    void SetWrap(ETextureWrap) override {}
    void GenerateMipmaps() override {}

private:
    ETextureType type_ = ETextureType::None;
    NullImage image_;
};

class NullBuffer : public IBuffer
{
public:
    bool ReservedQuery() override { return true; }
    void Allocate(int, EBufferFlags) override {}
    void Upload(int, int, const void *) override {}
    void Download(int, int, void *) override {}
    void *Map(int, int, EMapFlags) override { return nullptr; }
    void Unmap() override {}
};

class NullRenderTarget : public IRenderTarget
{
public:
    void Attach(unsigned, ITextureImage *) override {}
    void Detach(unsigned) override {}
    // Attach keeps nothing, so every attachment reads back as nullptr.
    ITextureImage *GetAttachment(unsigned) override { return nullptr; }
};

class NullVertexInput : public IVertexInput
{
public:
    void AddAttribute(const VertexAttribute &, unsigned) override {}
    void AddAttributes(const std::vector<VertexAttribute> &) override {}
    void SetIndexBuffer(IBuffer *, int) override {}
    void SetPrimitiveType(EPrimitiveType) override {}
};

// Each Create call returns a new object that the caller deletes. Initialize reports success
// without writing to its message argument.
class NullDevice : public IGraphicsDevice
{
public:
    bool Initialize(std::string &) override { return true; }
    IBuffer *CreateBuffer() override { return new NullBuffer; }
    IRenderTarget *CreateRenderTarget() override { return new NullRenderTarget; }
    IShader *CreateShader() override { return new NullShader; }
    IShaderPipeline *CreateShaderPipeline() override { return new NullPipeline; }
    ITexture *CreateTexture() override { return new NullTexture; }
    IVertexInput *CreateVertexInput() override { return new NullVertexInput; }
    bool ReservedQuery() override { return true; }
    void ReservedAction() override {}
    void SetBlendState(const BlendState &) override {}
    void SetDepthState(const DepthState &) override {}
    void SetReservedStateA(void *) override {}
    void SetReservedStateB(void *) override {}
    void SetRenderTarget(IRenderTarget *) override {}
    void Clear(const glm::vec4 &, float) override {}
    void SetShaderPipeline(IShaderPipeline *) override {}
    void SetTexture(ITexture *, unsigned) override {}
    void Draw(IVertexInput *, int) override {}
    void DrawIndexed(IVertexInput *, int) override {}
    void DrawInstanced(IVertexInput *, int, int) override {}
    void DrawIndexedInstanced(IVertexInput *, int, int) override {}
};

} // namespace

// The caller owns the device; EngineWithoutWindow deletes it and resets the global pointer.
IGraphicsDevice *CreateNullDevice()
{
    return new NullDevice;
}
