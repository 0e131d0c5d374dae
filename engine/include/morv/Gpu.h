#pragma once

#include <morv/Export.h>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The graphics device and its resources, implemented by the platform plug-in.
// Main thread only, with the window's context current. Resources are created by
// the device with new and owned by the caller; the numeric values of every
// enumeration below are part of the interface.

namespace morv
{

class Pixmap;

namespace gpu
{

enum class EBlendFactor : int
{
    Zero = 0,
    One = 1,
    SrcColor = 2,
    OneMinusSrcColor = 3,
    DstColor = 4,
    OneMinusDstColor = 5,
    SrcAlpha = 6,
    OneMinusSrcAlpha = 7,
    DstAlpha = 8,
    OneMinusDstAlpha = 9,
};

enum class ECompareFunction : int
{
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    GreaterEqual = 5,
    NotEqual = 6,
    Always = 7,
};

// 6 keeps the vertex input's primitive type; anything above 6 selects Triangles.
enum class EPrimitiveType : int
{
    Points = 0,
    Lines = 1,
    LineStrip = 2,
    Triangles = 3,
    TriangleStrip = 4,
    TriangleFan = 5,
};

// Int32 and UInt32 reach the shader as integers, the others as floats.
enum class EVertexType : int
{
    Int8 = 0,
    UInt8 = 1,
    Int16 = 2,
    UInt16 = 3,
    Int32 = 4,
    UInt32 = 5,
    Float16 = 6,
    Float32 = 7,
};

// 2 and 4 are accepted and allocate nothing, like None.
enum class ETextureType : int
{
    None = 0,
    Texture1D = 1,
    Texture2D = 3,
    Texture3D = 5,
    TextureCube = 6,
};

// Storage format, and the format of texel data in main memory. R16F data in
// main memory is 32-bit float.
enum class ETextureFormat : int
{
    RGBA8 = 0,
    RGBA16F = 1,
    RGBA32F = 2,
    R8 = 3,
    R8UI = 4,
    R32UI = 5,
    R16F = 6,
    R32F = 7,
};

enum class ETextureFilter : int
{
    Nearest = 0,
    Linear = 1,
};

enum class ETextureWrap : int
{
    Repeat = 0,
    MirroredRepeat = 1,
    MirrorClampToEdge = 2,
    ClampToEdge = 3,
    ClampToBorder = 4,
};

enum class ETextureImageType : int
{
    Image1D = 0,
    Image2D = 1,
    Image3D = 2,
    CubeFace = 3,
};

// Argument of IShader::Compile. A shader compiled as type n goes into a
// pipeline at stage n - 1.
enum class EShaderType : int
{
    None = 0,
    Vertex = 1,
    Hull = 2,
    Domain = 3,
    Geometry = 4,
    Pixel = 5,
    Compute = 6,
};

// Slot of a shader pipeline.
enum class EShaderStage : int
{
    Vertex = 0,
    Hull = 1,
    Domain = 2,
    Geometry = 3,
    Pixel = 4,
    Compute = 5,
};

// Bits of IBuffer::Allocate's flags.
enum class EBufferFlags : unsigned
{
    None = 0,
    // May be mapped for reading.
    MapRead = 1,
    // May be mapped for writing.
    MapWrite = 2,
    // May stay mapped while in use, writes visible without further calls.
    MapPersistent = 4,
    // Contents may be changed with Upload.
    DynamicStorage = 8,
};

// Bits of IBuffer::Map's access.
enum class EMapFlags : unsigned
{
    None = 0,
    Read = 1,
    Write = 2,
    // The range's previous contents may be discarded.
    Discard = 4,
    Persistent = 8,
    Coherent = 16,
};

constexpr EBufferFlags operator|(EBufferFlags a, EBufferFlags b)
{
    return static_cast<EBufferFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr EBufferFlags operator&(EBufferFlags a, EBufferFlags b)
{
    return static_cast<EBufferFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr EMapFlags operator|(EMapFlags a, EMapFlags b)
{
    return static_cast<EMapFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr EMapFlags operator&(EMapFlags a, EMapFlags b)
{
    return static_cast<EMapFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}

// Render target attachment indices: 0 depth, 1 to 8 colour attachments 0 to 7.
constexpr unsigned kDepthAttachment = 0;
constexpr unsigned kColorAttachment0 = 1;

struct BlendState
{
    bool enabled = false;
    // Applied to the incoming colour.
    EBlendFactor source = EBlendFactor::One;
    // Applied to the colour already in the target.
    EBlendFactor destination = EBlendFactor::Zero;
};

struct DepthState
{
    bool testEnabled = false;
    bool writeEnabled = true;
    ECompareFunction function = ECompareFunction::Less;
};

struct TextureDesc
{
    ETextureType type = ETextureType::None;
    unsigned width = 0;
    // Ignored by one-dimensional textures.
    unsigned height = 0;
    // Used by three-dimensional textures only.
    unsigned depth = 0;
    // Mipmap levels, at least 1.
    unsigned levels = 1;
    // Set to 0; not read.
    unsigned reserved = 0;
    ETextureFormat format = ETextureFormat::RGBA8;
};

struct ImageRegion
{
    // Format of the data in main memory.
    ETextureFormat format = ETextureFormat::RGBA8;
    int x = 0;
    int y = 0;
    int z = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 0;
};

class IBuffer;

struct VertexAttribute
{
    IBuffer *buffer = nullptr;
    // Components per vertex, 1 to 4.
    int components = 0;
    EVertexType type = EVertexType::Float32;
    // Integer components are mapped to 0..1 (unsigned) or -1..1 (signed) when read as floats.
    bool normalized = false;
    // Bytes from the start of a vertex to this attribute.
    unsigned offset = 0;
    // Bytes from one vertex to the next in the buffer.
    unsigned stride = 0;
};

class IRenderTarget;
class IShader;
class IShaderVariable;
class IShaderPipeline;
class ITexture;
class ITextureImage;
class IVertexInput;

// Drawing state set here stays until changed. Initial state after Initialize:
// blending off (One, Zero); depth test off, writes on, Less; the back buffer,
// no pipeline, no textures.
class MORV_API IGraphicsDevice
{
public:
    // Loads the graphics interface for the current context and resets the state;
    // false when it cannot be loaded, with problem set to one line saying why
    // (not logged). Called once, right after creation.
    virtual bool Initialize(std::string &problem) = 0;
    // Factories: new objects owned by the caller.
    // Without storage.
    virtual IBuffer *CreateBuffer() = 0;
    // Without attachments.
    virtual IRenderTarget *CreateRenderTarget() = 0;
    // Not compiled.
    virtual IShader *CreateShader() = 0;
    // Empty.
    virtual IShaderPipeline *CreateShaderPipeline() = 0;
    // Without storage.
    virtual ITexture *CreateTexture() = 0;
    // No attributes, primitive type Triangles.
    virtual IVertexInput *CreateVertexInput() = 0;
    // Returns true; no caller.
    virtual bool ReservedQuery() = 0;
    // No effect; no caller.
    virtual void ReservedAction() = 0;
    // State for later draws.
    virtual void SetBlendState(const BlendState &state) = 0;
    virtual void SetDepthState(const DepthState &state) = 0;
    // No effect; no caller.
    virtual void SetReservedStateA(void *value) = 0;
    virtual void SetReservedStateB(void *value) = 0;
    // Null selects the window's back buffer.
    virtual void SetRenderTarget(IRenderTarget *target) = 0;
    // Clears colour and depth of the current render target.
    virtual void Clear(const glm::vec4 &color, float depth) = 0;
    // Null unbinds.
    virtual void SetShaderPipeline(IShaderPipeline *pipeline) = 0;
    // Binds the texture to the unit; null unbinds the unit.
    virtual void SetTexture(ITexture *texture, unsigned unit) = 0;
    // Non-indexed draw of vertexCount vertices from vertex 0. A null input draws
    // triangles without attributes.
    virtual void Draw(IVertexInput *input, int vertexCount) = 0;
    // Indexed draw of 32-bit unsigned indices; -1 draws the count given to SetIndexBuffer.
    virtual void DrawIndexed(IVertexInput *input, int indexCount) = 0;
    // Non-indexed, instanced; a null input as in Draw.
    virtual void DrawInstanced(IVertexInput *input, int instanceCount, int vertexCount) = 0;
    // Indexed, instanced; -1 as in DrawIndexed.
    virtual void DrawIndexedInstanced(IVertexInput *input, int instanceCount, int indexCount) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IGraphicsDevice() = default;

    // The largest width and height a texture may have; 0 when unknown.
    // Appended after the fixed slots; devices that do not know keep 0.
    virtual unsigned MaxTextureSize() { return 0; }
};

class MORV_API IBuffer
{
public:
    // Returns true; no caller.
    virtual bool ReservedQuery() = 0;
    // Gives the buffer size bytes of storage, contents undefined. Once per buffer.
    virtual void Allocate(int size, EBufferFlags flags) = 0;
    // Copies size bytes into the buffer at offset; needs DynamicStorage.
    virtual void Upload(int offset, int size, const void *data) = 0;
    // Copies size bytes at offset out of the buffer.
    virtual void Download(int offset, int size, void *destination) = 0;
    // Maps a range into main memory; the access must be allowed by the allocation flags.
    virtual void *Map(int offset, int length, EMapFlags access) = 0;
    virtual void Unmap() = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IBuffer() = default;
};

// Drawing goes to the first n colour attachments, n being how many it holds.
class MORV_API IRenderTarget
{
public:
    // Attaches the image's texture at the index, replacing what was there.
    virtual void Attach(unsigned index, ITextureImage *image) = 0;
    virtual void Detach(unsigned index) = 0;
    // The image attached at the index; null when none.
    virtual ITextureImage *GetAttachment(unsigned index) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IRenderTarget() = default;
};

// One uniform of a compiled shader.
struct ShaderUniformInfo
{
    std::string name;
    // Its GLSL type: "float", "vec2", "sampler2D" and so on; "other" for
    // types with no name here.
    std::string type;
};

class MORV_API IShader
{
public:
    // The type last compiled; None before.
    virtual EShaderType GetType() = 0;
    // Compiles the source as a stand-alone program for that stage, replacing
    // any earlier one. Failures are kept in GetCompileLog, for the caller to
    // report with the name of the source.
    virtual void Compile(EShaderType type, const std::string &source) = 0;
    // The variable of that uniform name, owned by the shader, the same object
    // on every call; assignments to a name the program lacks have no effect.
    virtual IShaderVariable *GetVariable(const std::string &name) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IShader() = default;

    // Whether the last Compile gave a program that links; false before any.
    // After the destructor, so that the slots above stay where they were.
    virtual bool IsCompiled() = 0;
    // The compiler's and linker's log of the last Compile that failed, as the
    // driver wrote it ("0:15(53): error: ..."); empty after one that compiled.
    virtual std::string GetCompileLog() = 0;
    // The uniforms the compiled program uses (those the compiler kept), in
    // the driver's order; empty before a compile that linked, and from
    // shaders that cannot tell.
    virtual std::vector<ShaderUniformInfo> GetUniforms() { return {}; }
};

// Assigns a uniform of the shader's program at once. Assign and Set behave alike.
class MORV_API IShaderVariable
{
public:
    // Column-major, as glm stores it.
    virtual void Assign(const glm::mat4 &value) = 0;
    virtual void Assign(const glm::vec4 &value) = 0;
    virtual void Assign(const glm::vec3 &value) = 0;
    virtual void Assign(const glm::vec2 &value) = 0;
    virtual void Assign(float value) = 0;
    virtual void Assign(unsigned value) = 0;
    // Also selects the texture unit of a sampler.
    virtual void Assign(int value) = 0;
    // As the integer 1 or 0.
    virtual void Assign(bool value) = 0;
    virtual void Set(const glm::mat4 &value) = 0;
    virtual void Set(const glm::vec4 &value) = 0;
    virtual void Set(const glm::vec3 &value) = 0;
    virtual void Set(const glm::vec2 &value) = 0;
    virtual void Set(float value) = 0;
    virtual void Set(unsigned value) = 0;
    virtual void Set(int value) = 0;
    virtual void Set(bool value) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IShaderVariable() = default;
};

class MORV_API IShaderPipeline
{
public:
    // Uses the shader's program for the stage; it must be compiled for that stage.
    virtual void SetShader(EShaderStage stage, IShader *shader) = 0;
    // The shader last set for the stage; null when none.
    virtual IShader *GetShader(EShaderStage stage) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IShaderPipeline() = default;
};

class MORV_API ITexture
{
public:
    ITexture();
    // Releases the GPU texture.
    virtual ~ITexture();
    // As last given to Allocate; None before.
    virtual ETextureType GetType() = 0;
    // Creates immutable storage for all levels and one image per level. Once per texture.
    virtual void Allocate(const TextureDesc &desc) = 0;
    // The image of that level, owned by the texture; null when none.
    virtual ITextureImage *GetImage(unsigned level, unsigned layer) = 0;
    // Sampling filters; the third argument is not used.
    virtual void SetFilter(ETextureFilter minification, ETextureFilter magnification, int unused) = 0;
    virtual void SetWrap(ETextureWrap s, ETextureWrap t, ETextureWrap r) = 0;
    virtual void SetWrap(ETextureWrap s, ETextureWrap t) = 0;
    virtual void SetWrap(ETextureWrap s) = 0;
    // Derives all levels above 0 from level 0.
    virtual void GenerateMipmaps() = 0;

    // Allocates a 2D texture of the pixmap's size and format (with a full mip
    // chain when asked), uploads its pixels to level 0, first row at y 0, and
    // generates the other levels when asked. Nothing happens for a null pixmap;
    // the upload is skipped for a pixmap without pixels or with other than four
    // channels (named in the log), leaving the storage undefined.
    void CreateFromPixmap(Pixmap *pixmap, bool mipmaps);
};

class MORV_API ITextureImage
{
public:
    virtual ETextureImageType GetType() = 0;
    // Replaces the region of this level with texels in the region's format;
    // each row starts at a multiple of four bytes.
    virtual void Upload(const ImageRegion &region, const void *texels) = 0;
    // Reads the whole level in the region's format into destination (size bytes).
    virtual void Download(const ImageRegion &region, int size, void *destination) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~ITextureImage() = default;
};

class MORV_API IVertexInput
{
public:
    // Appends the next attribute: the n-th call defines shader input location
    // n - 1. Divisor 0 advances per vertex, k once every k instances.
    virtual void AddAttribute(const VertexAttribute &attribute, unsigned divisor) = 0;
    // AddAttribute for each element in order, divisor 0.
    virtual void AddAttributes(const std::vector<VertexAttribute> &attributes) = 0;
    // The buffer holds 32-bit unsigned indices; count is what indexed draws use for -1.
    virtual void SetIndexBuffer(IBuffer *buffer, int count) = 0;
    virtual void SetPrimitiveType(EPrimitiveType type) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IVertexInput() = default;
};

} // namespace gpu
} // namespace morv
