#include "RecordingGpu.h"
#include "Fakes.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace morv
{
namespace fakes
{

CountedGpuObject::CountedGpuObject()
{
    ++Get().gpuObjects;
}

CountedGpuObject::CountedGpuObject(const CountedGpuObject &)
{
    // A copy is a new live object, so it is counted too; otherwise destroying both would leave the
    // count one too low.
    ++Get().gpuObjects;
}

CountedGpuObject::~CountedGpuObject()
{
    --Get().gpuObjects;
}

namespace
{

size_t BytesPerTexel(gpu::ETextureFormat format)
{
    switch (format)
    {
    case gpu::ETextureFormat::RGBA8:
        return 4;
    case gpu::ETextureFormat::RGBA16F:
        return 8;
    case gpu::ETextureFormat::RGBA32F:
        return 16;
    case gpu::ETextureFormat::R8:
    case gpu::ETextureFormat::R8UI:
        return 1;
    default:
        // Formats not listed are treated as four bytes per texel.
        return 4;
    }
}

// Rows of texel data start at multiples of four bytes.
size_t RegionBytes(const gpu::ImageRegion &region)
{
    // Each row is rounded up to four bytes: three R8 texels take 3 bytes, stored as 4. A height or
    // depth of 0 counts as 1, so a 3x2 region with depth 0 spans 2 rows.
    size_t row = (region.width * BytesPerTexel(region.format) + 3) / 4 * 4;
    return row * std::max(1u, region.height) * std::max(1u, region.depth);
}

template <typename... Values>
std::string Text(const char *kind, Values... values)
{
    std::ostringstream out;
    out << kind << "(";
    const char *separator = "";
    ((out << separator << values, separator = ", "), ...);
    out << ")";
    return out.str();
}

} // namespace

void RecordingTextureImage::Upload(const gpu::ImageRegion &region, const void *texels)
{
    UploadCall call{region, {}};
    // A null texel pointer still records the region, with no bytes.
    if (texels)
    {
        const auto *bytes = static_cast<const unsigned char *>(texels);
        call.texels.assign(bytes, bytes + RegionBytes(region));
    }
    uploads.push_back(std::move(call));
}

void RecordingTextureImage::Download(const gpu::ImageRegion &, int size, void *destination)
{
    // Returns the bytes of the last upload, whatever region is asked for, cut to size.
    if (uploads.empty() || size <= 0 || !destination)
        return;
    const auto &texels = uploads.back().texels;
    std::memcpy(destination, texels.data(), std::min(texels.size(), size_t(size)));
}

void RecordingTexture::Allocate(const gpu::TextureDesc &desc)
{
    allocations.push_back(desc);
    desc_ = desc;
    // Reallocation drops the images of the previous allocation, and there is one image per level,
    // so 0 levels leaves no images.
    images_.clear();
    const auto imageType = desc.type == gpu::ETextureType::Texture1D   ? gpu::ETextureImageType::Image1D
                           : desc.type == gpu::ETextureType::Texture3D ? gpu::ETextureImageType::Image3D
                                                                       : gpu::ETextureImageType::Image2D;
    for (unsigned level = 0; level < desc.levels; ++level)
        images_.push_back(std::make_unique<RecordingTextureImage>(imageType));
}

gpu::ITextureImage *RecordingTexture::GetImage(unsigned level, unsigned layer)
{
    // Only layer 0 exists; any other layer gives null.
    return layer == 0 ? Image(level) : nullptr;
}

void RecordingTexture::SetFilter(gpu::ETextureFilter minification, gpu::ETextureFilter magnification, int)
{
    minFilter = minification;
    magFilter = magnification;
}

void RecordingTexture::SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t, gpu::ETextureWrap r)
{
    wrap[0] = s;
    wrap[1] = t;
    wrap[2] = r;
}

// Axes not passed keep their earlier wrap modes.
void RecordingTexture::SetWrap(gpu::ETextureWrap s, gpu::ETextureWrap t)
{
    wrap[0] = s;
    wrap[1] = t;
}

void RecordingTexture::SetWrap(gpu::ETextureWrap s)
{
    wrap[0] = s;
}

void RecordingBuffer::Allocate(int size, gpu::EBufferFlags allocationFlags)
{
    // Only the first non-negative allocation takes effect, and its bytes start as zero.
    if (size < 0 || !bytes.empty())
        return;
    bytes.assign(size_t(size), 0);
    flags = allocationFlags;
}

void RecordingBuffer::Upload(int offset, int size, const void *data)
{
    // The call is recorded even when its range is invalid and nothing is copied.
    uploads.emplace_back(offset, size);
    if (offset < 0 || size < 0 || size_t(offset) + size_t(size) > bytes.size() || !data)
        return;
    std::memcpy(bytes.data() + offset, data, size_t(size));
}

void RecordingBuffer::Download(int offset, int size, void *destination)
{
    if (offset < 0 || size < 0 || size_t(offset) + size_t(size) > bytes.size() || !destination)
        return;
    std::memcpy(destination, bytes.data() + offset, size_t(size));
}

void *RecordingBuffer::Map(int offset, int length, gpu::EMapFlags)
{
    // The pointer stays valid only until bytes is reallocated, and a range past the end gives
    // null.
    if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > bytes.size())
        return nullptr;
    return bytes.data() + offset;
}

void RecordingShaderVariable::Assign(const glm::mat4 &value)
{
    std::ostringstream out;
    out << "mat4(";
    // Writes column by column, as glm indexes value[column][row], with a comma before every
    // element except the first.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out << (column + row ? ", " : "") << value[column][row];
    out << ")";
    values.push_back(out.str());
}

void RecordingShaderVariable::Assign(const glm::vec4 &value)
{
    values.push_back(Text("vec4", value.x, value.y, value.z, value.w));
}
void RecordingShaderVariable::Assign(const glm::vec3 &value)
{
    values.push_back(Text("vec3", value.x, value.y, value.z));
}
void RecordingShaderVariable::Assign(const glm::vec2 &value)
{
    values.push_back(Text("vec2", value.x, value.y));
}
void RecordingShaderVariable::Assign(float value)
{
    values.push_back(Text("float", value));
}
void RecordingShaderVariable::Assign(unsigned value)
{
    values.push_back(Text("uint", value));
}
void RecordingShaderVariable::Assign(int value)
{
    values.push_back(Text("int", value));
}
void RecordingShaderVariable::Assign(bool value)
{
    // A bool is written as 1 or 0.
    values.push_back(Text("bool", value ? 1 : 0));
}

void RecordingShader::Compile(gpu::EShaderType shaderType, const std::string &text)
{
    type = shaderType;
    source = text;
    ++compilations;
}

gpu::IShaderVariable *RecordingShader::GetVariable(const std::string &name)
{
    // A variable is made on its first request and the same one is returned for later requests, so
    // its values pile up across assignments.
    auto &variable = variables[name];
    if (!variable)
        variable = std::make_unique<RecordingShaderVariable>();
    return variable.get();
}

void RecordingShaderPipeline::SetShader(gpu::EShaderStage stage, gpu::IShader *shader)
{
    shaders[int(stage)] = shader;
}

gpu::IShader *RecordingShaderPipeline::GetShader(gpu::EShaderStage stage)
{
    auto found = shaders.find(int(stage));
    return found == shaders.end() ? nullptr : found->second;
}

gpu::ITextureImage *RecordingRenderTarget::GetAttachment(unsigned index)
{
    auto found = attachments.find(index);
    return found == attachments.end() ? nullptr : found->second;
}

void RecordingVertexInput::AddAttribute(const gpu::VertexAttribute &attribute, unsigned divisor)
{
    attributes.emplace_back(attribute, divisor);
}

void RecordingVertexInput::AddAttributes(const std::vector<gpu::VertexAttribute> &list)
{
    for (const auto &attribute : list)
        AddAttribute(attribute, 0);
}

void RecordingVertexInput::SetIndexBuffer(gpu::IBuffer *buffer, int count)
{
    indexBuffer = buffer;
    indexCount = count;
}

void RecordingVertexInput::SetPrimitiveType(gpu::EPrimitiveType type)
{
    // The enumerator with value 6 leaves the primitive type unchanged, and larger values are
    // recorded as Triangles.
    if (int(type) == 6)
        return;
    primitiveType = int(type) > 6 ? gpu::EPrimitiveType::Triangles : type;
}

bool RecordingGraphicsDevice::Initialize(std::string &)
{
    // Resets blend, depth and bindings only; calls and lastInput keep what they had.
    blend = gpu::BlendState();
    depth = gpu::DepthState();
    renderTarget = nullptr;
    pipeline = nullptr;
    textures.clear();
    return true;
}

void RecordingGraphicsDevice::Clear(const glm::vec4 &color, float depthValue)
{
    std::ostringstream out;
    out << "Clear " << color.r << " " << color.g << " " << color.b << " " << color.a << " " << depthValue;
    calls.push_back(out.str());
}

void RecordingGraphicsDevice::SetTexture(gpu::ITexture *texture, unsigned unit)
{
    // A null texture unbinds the unit rather than storing null.
    if (texture)
        textures[unit] = texture;
    else
        textures.erase(unit);
}

void RecordingGraphicsDevice::Draw(gpu::IVertexInput *input, int vertexCount)
{
    lastInput = input;
    calls.push_back("Draw " + std::to_string(vertexCount));
}

void RecordingGraphicsDevice::DrawIndexed(gpu::IVertexInput *input, int indexCount)
{
    lastInput = input;
    auto *recording = dynamic_cast<RecordingVertexInput *>(input);
    // A count of -1 takes the index count set on a RecordingVertexInput: with
    // SetIndexBuffer(buffer, 36) the call is recorded as "DrawIndexed 36". Other inputs record -1
    // as given.
    int count = indexCount == -1 && recording ? recording->indexCount : indexCount;
    calls.push_back("DrawIndexed " + std::to_string(count));
}

void RecordingGraphicsDevice::DrawInstanced(gpu::IVertexInput *input, int instanceCount, int vertexCount)
{
    lastInput = input;
    calls.push_back("DrawInstanced " + std::to_string(instanceCount) + " " + std::to_string(vertexCount));
}

void RecordingGraphicsDevice::DrawIndexedInstanced(gpu::IVertexInput *input, int instanceCount, int indexCount)
{
    lastInput = input;
    auto *recording = dynamic_cast<RecordingVertexInput *>(input);
    // Resolves -1 the same way as DrawIndexed.
    int count = indexCount == -1 && recording ? recording->indexCount : indexCount;
    calls.push_back("DrawIndexedInstanced " + std::to_string(instanceCount) + " " + std::to_string(count));
}

} // namespace fakes
} // namespace morv
