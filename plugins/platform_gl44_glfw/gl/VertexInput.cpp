/*
 * Builds a vertex array object with direct state access. Each added attribute takes the next
 * location, and each distinct buffer pointer takes the next binding point. Attributes that share a
 * buffer therefore share that binding's stride and divisor. The index buffer, index count and
 * primitive mode are only stored or attached here, for drawing code to read through the accessors.
 * The constructor creates the vertex array, and the destructor deletes it only while a context is
 * current.
 */
#include "VertexInput.h"

#include <algorithm>

#include "Buffer.h"
#include "Gl.h"

namespace morv
{
namespace gl44
{

namespace
{

struct ComponentType
{
    GLenum type;
    // Reaches the shader as an integer rather than a float.
    bool integer;
};

// integer is true only for the 32-bit types. The 8- and 16-bit integer types go through
// glVertexArrayAttribFormat and reach the shader as floats, normalized or not as the attribute
// asks. An unknown type gives {0, false}.
ComponentType Translate(gpu::EVertexType type)
{
    switch (type)
    {
    case gpu::EVertexType::Int8:
        return {GL_BYTE, false};
    case gpu::EVertexType::UInt8:
        return {GL_UNSIGNED_BYTE, false};
    case gpu::EVertexType::Int16:
        return {GL_SHORT, false};
    case gpu::EVertexType::UInt16:
        return {GL_UNSIGNED_SHORT, false};
    case gpu::EVertexType::Int32:
        return {GL_INT, true};
    case gpu::EVertexType::UInt32:
        return {GL_UNSIGNED_INT, true};
    case gpu::EVertexType::Float16:
        return {GL_HALF_FLOAT, false};
    case gpu::EVertexType::Float32:
        return {GL_FLOAT, false};
    }
    return {0, false};
}

// A null buffer gives 0, which leaves the binding or element buffer without a buffer. The
// static_cast needs every non-null buffer to be this plugin's Buffer.
unsigned BufferName(gpu::IBuffer *buffer)
{
    return buffer ? static_cast<Buffer *>(buffer)->Name() : 0;
}

} // namespace

VertexInput::VertexInput() : mode_(GL_TRIANGLES)
{
    glCreateVertexArrays(1, &name_);
}

VertexInput::~VertexInput()
{
    if (ContextIsCurrent())
        glDeleteVertexArrays(1, &name_);
}

void VertexInput::AddAttribute(const gpu::VertexAttribute &attribute, unsigned divisor)
{
    // The location is the number of attributes added so far: the first attribute gets 0, the third
    // gets 2.
    GLuint location = GLuint(attributes_.size());
    ComponentType component = Translate(attribute.type);

    // Buffers are matched by pointer. Adding attributes from buffers A, B, then A again gives
    // bindings 0, 1 and 0.
    auto found = std::find(bindings_.begin(), bindings_.end(), attribute.buffer);
    GLuint binding = GLuint(found - bindings_.begin());
    if (found == bindings_.end())
    {
        bindings_.push_back(attribute.buffer);
        // Only the first attribute seen for a buffer sets the binding's stride, with offset 0. A
        // later attribute's stride is not applied.
        glVertexArrayVertexBuffer(name_, binding, BufferName(attribute.buffer), 0, GLsizei(attribute.stride));
    }

    glEnableVertexArrayAttrib(name_, location);
    glVertexArrayAttribBinding(name_, location, binding);
    if (component.integer)
        glVertexArrayAttribIFormat(name_, location, attribute.components, component.type, attribute.offset);
    else
        glVertexArrayAttribFormat(name_, location, attribute.components, component.type,
                                  attribute.normalized ? GL_TRUE : GL_FALSE, attribute.offset);
    // The divisor belongs to the binding, so the last attribute added for a buffer decides the
    // divisor of all its attributes.
    glVertexArrayBindingDivisor(name_, binding, divisor);
    attributes_.push_back(attribute);
}

// Every attribute in the list gets divisor 0.
void VertexInput::AddAttributes(const std::vector<gpu::VertexAttribute> &list)
{
    for (const gpu::VertexAttribute &attribute : list)
        AddAttribute(attribute, 0);
}

// A null buffer detaches the element buffer, but count is still stored as given for IndexCount.
void VertexInput::SetIndexBuffer(gpu::IBuffer *buffer, int count)
{
    indexBuffer_ = buffer;
    indexCount_ = count;
    glVertexArrayElementBuffer(name_, BufferName(buffer));
}

// Any value not named below, other than 6, resets the mode to GL_TRIANGLES.
void VertexInput::SetPrimitiveType(gpu::EPrimitiveType type)
{
    switch (int(type))
    {
    case int(gpu::EPrimitiveType::Points):
        mode_ = GL_POINTS;
        break;
    case int(gpu::EPrimitiveType::Lines):
        mode_ = GL_LINES;
        break;
    case int(gpu::EPrimitiveType::LineStrip):
        mode_ = GL_LINE_STRIP;
        break;
    case int(gpu::EPrimitiveType::Triangles):
        mode_ = GL_TRIANGLES;
        break;
    case int(gpu::EPrimitiveType::TriangleStrip):
        mode_ = GL_TRIANGLE_STRIP;
        break;
    case int(gpu::EPrimitiveType::TriangleFan):
        mode_ = GL_TRIANGLE_FAN;
        break;
    // 6 keeps the current mode.
    case 6:
        break;
    default:
        mode_ = GL_TRIANGLES;
        break;
    }
}

} // namespace gl44
} // namespace morv
