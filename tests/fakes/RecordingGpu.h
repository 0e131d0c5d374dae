/*
 * Fake graphics objects for tests: the device's Create methods hand out new recording textures,
 * buffers, shaders, pipelines, render targets and vertex inputs, and each object stores the
 * arguments of the calls it gets in public fields that a test reads back after the code under test
 * has run. Objects from the Create methods are made with new and belong to the caller. The
 * caller-owned kinds derive privately from CountedGpuObject, so a test can see how many are still
 * alive. Images and shader variables are owned through unique_ptr by their texture or shader and
 * die with it. The device itself holds only raw pointers to what it was given and declares no
 * destructor, so it frees none of them.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <morv/Gpu.h>

// GPU objects that draw nothing and remember what they were asked to do, for
// tests of code that drives the graphics device.

namespace morv
{
namespace fakes
{

// Counts the objects a caller owns (textures, buffers, shaders, pipelines,
// render targets, vertex inputs) while they live, in State::gpuObjects.
class CountedGpuObject
{
protected:
    // Protected, so only the derived fakes can create one.
    CountedGpuObject();
    // The copy constructor is user-declared, so a copy runs this class's own code instead of an
    // implicit copy that would bypass whatever the default constructor counts.
    CountedGpuObject(const CountedGpuObject &);
    // Protected and non-virtual: with private inheritance, nothing outside a derived fake can
    // delete through a CountedGpuObject pointer, so this destructor runs only as part of the
    // derived object's destruction.
    ~CountedGpuObject();
};

// Not a CountedGpuObject, because images belong to their RecordingTexture and not to the caller.
// The type is fixed at construction and is what GetType reports.
class RecordingTextureImage : public gpu::ITextureImage
{
public:
    explicit RecordingTextureImage(gpu::ETextureImageType type) : type_(type) {}
    gpu::ETextureImageType GetType() override { return type_; }
    // Keeps the region and a copy of width x height x depth (at least 1) texels
    // of the region's format.
    void Upload(const gpu::ImageRegion &region, const void *texels) override;
    // Copies what the last Upload kept, at most size bytes.
    void Download(const gpu::ImageRegion &region, int size, void *destination) override;

    struct UploadCall
    {
        gpu::ImageRegion region;
        // Owns its bytes, so the caller may reuse or free its texel buffer as soon as Upload
        // returns.
        std::vector<unsigned char> texels;
    };
    std::vector<UploadCall> uploads;

private:
    gpu::ETextureImageType type_;
};

// The setters leave their latest arguments in the public filter and wrap fields. Filters start as
// Linear and wraps as Repeat, so a test can tell whether a setter was called. GetType reads
// desc_.type, so its result depends on what Allocate stored there.
class RecordingTexture : public gpu::ITexture, private CountedGpuObject
{
public:
    gpu::ETextureType GetType() override { return desc_.type; }
    // Records the descriptor and makes one image per level.
    void Allocate(const gpu::TextureDesc &desc) override;
    // The level's image for layer 0; null otherwise.
    gpu::ITextureImage *GetImage(unsigned level, unsigned layer) override;
    void SetFilter(gpu::ETextureFilter minification, gpu::ETextureFilter magnification, int unused) override;
    void SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t, gpu::ETextureWrap r) override;
    void SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t) override;
    void SetWrap(gpu::ETextureWrap s) override;
    void GenerateMipmaps() override { ++mipmapGenerations; }

    // Typed access for tests: unlike GetImage it ignores layers and returns the recording type. It
    // returns null for any level at or past the number of images made so far, so it is safe to
    // call before Allocate.
    RecordingTextureImage *Image(unsigned level) { return level < images_.size() ? images_[level].get() : nullptr; }

    std::vector<gpu::TextureDesc> allocations;
    unsigned mipmapGenerations = 0;
    gpu::ETextureFilter minFilter = gpu::ETextureFilter::Linear;
    gpu::ETextureFilter magFilter = gpu::ETextureFilter::Linear;
    // All three axes start as Repeat until a SetWrap overload changes them.
    gpu::ETextureWrap wrap[3] = {gpu::ETextureWrap::Repeat, gpu::ETextureWrap::Repeat, gpu::ETextureWrap::Repeat};

private:
    gpu::TextureDesc desc_;
    // Owned here, so image pointers from GetImage or Image are valid only while the texture lives.
    std::vector<std::unique_ptr<RecordingTextureImage>> images_;
};

// A buffer whose contents live in the public bytes vector. ReservedQuery always answers true, and
// Unmap does nothing.
class RecordingBuffer : public gpu::IBuffer, private CountedGpuObject
{
public:
    bool ReservedQuery() override { return true; }
    void Allocate(int size, gpu::EBufferFlags flags) override;
    // Out-of-range copies are ignored.
    void Upload(int offset, int size, const void *data) override;
    void Download(int offset, int size, void *destination) override;
    void *Map(int offset, int length, gpu::EMapFlags access) override;
    void Unmap() override {}

    std::vector<unsigned char> bytes;
    gpu::EBufferFlags flags = gpu::EBufferFlags::None;
    // Offset and size of every Upload, ignored ones included.
    std::vector<std::pair<int, int>> uploads;
};

// Keeps every assigned value as text, e.g. "vec2(1, 2)", "float(0.5)", "int(3)".
class RecordingShaderVariable : public gpu::IShaderVariable
{
public:
    void Assign(const glm::mat4 &value) override;
    void Assign(const glm::vec4 &value) override;
    void Assign(const glm::vec3 &value) override;
    void Assign(const glm::vec2 &value) override;
    void Assign(float value) override;
    void Assign(unsigned value) override;
    void Assign(int value) override;
    void Assign(bool value) override;
    // Each Set forwards to the matching Assign, so both spellings land in values the same way and
    // a test need not know which one the caller used.
    void Set(const glm::mat4 &value) override { Assign(value); }
    void Set(const glm::vec4 &value) override { Assign(value); }
    void Set(const glm::vec3 &value) override { Assign(value); }
    void Set(const glm::vec2 &value) override { Assign(value); }
    void Set(float value) override { Assign(value); }
    void Set(unsigned value) override { Assign(value); }
    void Set(int value) override { Assign(value); }
    void Set(bool value) override { Assign(value); }

    // One text entry per Assign or Set call, in the format of the class comment.
    std::vector<std::string> values;
};

// IsCompiled is true once compilations is non-zero, and the compile log is always empty.
class RecordingShader : public gpu::IShader, private CountedGpuObject
{
public:
    gpu::EShaderType GetType() override { return type; }
    void Compile(gpu::EShaderType shaderType, const std::string &text) override;
    gpu::IShaderVariable *GetVariable(const std::string &name) override;
    bool IsCompiled() override { return compilations > 0; }
    std::string GetCompileLog() override { return {}; }

    // Stays None until Compile sets it; GetType returns this field.
    gpu::EShaderType type = gpu::EShaderType::None;
    std::string source;
    unsigned compilations = 0;
    // Keyed by name and owned through unique_ptr, so a variable pointer handed out stays valid
    // while the shader lives, even as more entries are added to the map.
    std::map<std::string, std::unique_ptr<RecordingShaderVariable>> variables;
};

class RecordingShaderPipeline : public gpu::IShaderPipeline, private CountedGpuObject
{
public:
    void SetShader(gpu::EShaderStage stage, gpu::IShader *shader) override;
    gpu::IShader *GetShader(gpu::EShaderStage stage) override;

    // Keyed by the stage as an int. The pipeline does not own these shaders.
    std::map<int, gpu::IShader *> shaders;
};

class RecordingRenderTarget : public gpu::IRenderTarget, private CountedGpuObject
{
public:
    // operator[] replaces any image already at that index. Detach erases the entry, so a detached
    // index is missing from attachments rather than mapped to null.
    void Attach(unsigned index, gpu::ITextureImage *image) override { attachments[index] = image; }
    void Detach(unsigned index) override { attachments.erase(index); }
    gpu::ITextureImage *GetAttachment(unsigned index) override;

    // Not owned; GetAttachment reads from this map.
    std::map<unsigned, gpu::ITextureImage *> attachments;
};

class RecordingVertexInput : public gpu::IVertexInput, private CountedGpuObject
{
public:
    void AddAttribute(const gpu::VertexAttribute &attribute, unsigned divisor) override;
    void AddAttributes(const std::vector<gpu::VertexAttribute> &list) override;
    void SetIndexBuffer(gpu::IBuffer *buffer, int count) override;
    // 6 keeps the type; above 6 selects Triangles.
    void SetPrimitiveType(gpu::EPrimitiveType type) override;

    // Each attribute is paired with a divisor.
    std::vector<std::pair<gpu::VertexAttribute, unsigned>> attributes;
    // Not owned; stays null until SetIndexBuffer is called.
    gpu::IBuffer *indexBuffer = nullptr;
    int indexCount = 0;
    // Triangles until SetPrimitiveType is called.
    gpu::EPrimitiveType primitiveType = gpu::EPrimitiveType::Triangles;
};

// Creates recording objects and keeps the drawing state; each draw and clear
// is appended to calls, e.g. "Clear 0 0 0 1", "Draw 6", "DrawInstanced 10 6".
class RecordingGraphicsDevice : public gpu::IGraphicsDevice
{
public:
    bool Initialize(std::string &problem) override;
    // Each Create returns a fresh object that the caller must delete. The device keeps no list of
    // them, so only the CountedGpuObject count shows a leak.
    gpu::IBuffer *CreateBuffer() override { return new RecordingBuffer; }
    gpu::IRenderTarget *CreateRenderTarget() override { return new RecordingRenderTarget; }
    gpu::IShader *CreateShader() override { return new RecordingShader; }
    gpu::IShaderPipeline *CreateShaderPipeline() override { return new RecordingShaderPipeline; }
    gpu::ITexture *CreateTexture() override { return new RecordingTexture; }
    gpu::IVertexInput *CreateVertexInput() override { return new RecordingVertexInput; }
    // The reserved hooks do nothing; the query answers true.
    bool ReservedQuery() override { return true; }
    void ReservedAction() override {}
    void SetBlendState(const gpu::BlendState &state) override { blend = state; }
    void SetDepthState(const gpu::DepthState &state) override { depth = state; }
    void SetReservedStateA(void *) override {}
    void SetReservedStateB(void *) override {}
    // Stored as given, null included. The device does not own it.
    void SetRenderTarget(gpu::IRenderTarget *target) override { renderTarget = target; }
    void Clear(const glm::vec4 &color, float depthValue) override;
    void SetShaderPipeline(gpu::IShaderPipeline *value) override { pipeline = value; }
    void SetTexture(gpu::ITexture *texture, unsigned unit) override;
    void Draw(gpu::IVertexInput *input, int vertexCount) override;
    void DrawIndexed(gpu::IVertexInput *input, int indexCount) override;
    void DrawInstanced(gpu::IVertexInput *input, int instanceCount, int vertexCount) override;
    void DrawIndexedInstanced(gpu::IVertexInput *input, int instanceCount, int indexCount) override;

    // Draws and clears as text, oldest first, in the formats of the class comment.
    std::vector<std::string> calls;
    gpu::BlendState blend;
    gpu::DepthState depth;
    gpu::IRenderTarget *renderTarget = nullptr;
    gpu::IShaderPipeline *pipeline = nullptr;
    // Texture per unit as last set; not owned.
    std::map<unsigned, gpu::ITexture *> textures;
    // The vertex input of the latest draw.
    gpu::IVertexInput *lastInput = nullptr;
};

} // namespace fakes
} // namespace morv
