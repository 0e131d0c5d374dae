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

ComponentType Translate(gpu::EVertexType type)
{
    switch (type)
    {
    case gpu::EVertexType::Int8: return {GL_BYTE, false};
    case gpu::EVertexType::UInt8: return {GL_UNSIGNED_BYTE, false};
    case gpu::EVertexType::Int16: return {GL_SHORT, false};
    case gpu::EVertexType::UInt16: return {GL_UNSIGNED_SHORT, false};
    case gpu::EVertexType::Int32: return {GL_INT, true};
    case gpu::EVertexType::UInt32: return {GL_UNSIGNED_INT, true};
    case gpu::EVertexType::Float16: return {GL_HALF_FLOAT, false};
    case gpu::EVertexType::Float32: return {GL_FLOAT, false};
    }
    return {0, false};
}

unsigned BufferName(gpu::IBuffer *buffer)
{
    return buffer ? static_cast<Buffer *>(buffer)->Name() : 0;
}

} // namespace

VertexInput::VertexInput() : mode(GL_TRIANGLES)
{
    glCreateVertexArrays(1, &name);
}

VertexInput::~VertexInput()
{
    if (ContextIsCurrent())
        glDeleteVertexArrays(1, &name);
}

void VertexInput::AddAttribute(const gpu::VertexAttribute &attribute, unsigned divisor)
{
    GLuint location = GLuint(attributes.size());
    ComponentType component = Translate(attribute.type);

    auto found = std::find(bindings.begin(), bindings.end(), attribute.buffer);
    GLuint binding = GLuint(found - bindings.begin());
    if (found == bindings.end())
    {
        bindings.push_back(attribute.buffer);
        glVertexArrayVertexBuffer(name, binding, BufferName(attribute.buffer), 0, GLsizei(attribute.stride));
    }

    glEnableVertexArrayAttrib(name, location);
    glVertexArrayAttribBinding(name, location, binding);
    if (component.integer)
        glVertexArrayAttribIFormat(name, location, attribute.components, component.type, attribute.offset);
    else
        glVertexArrayAttribFormat(name, location, attribute.components, component.type,
                                  attribute.normalized ? GL_TRUE : GL_FALSE, attribute.offset);
    glVertexArrayBindingDivisor(name, binding, divisor);
    attributes.push_back(attribute);
}

void VertexInput::AddAttributes(const std::vector<gpu::VertexAttribute> &list)
{
    for (const gpu::VertexAttribute &attribute : list)
        AddAttribute(attribute, 0);
}

void VertexInput::SetIndexBuffer(gpu::IBuffer *buffer, int count)
{
    indexBuffer = buffer;
    indexCount = count;
    glVertexArrayElementBuffer(name, BufferName(buffer));
}

void VertexInput::SetPrimitiveType(gpu::EPrimitiveType type)
{
    switch (int(type))
    {
    case int(gpu::EPrimitiveType::Points): mode = GL_POINTS; break;
    case int(gpu::EPrimitiveType::Lines): mode = GL_LINES; break;
    case int(gpu::EPrimitiveType::LineStrip): mode = GL_LINE_STRIP; break;
    case int(gpu::EPrimitiveType::Triangles): mode = GL_TRIANGLES; break;
    case int(gpu::EPrimitiveType::TriangleStrip): mode = GL_TRIANGLE_STRIP; break;
    case int(gpu::EPrimitiveType::TriangleFan): mode = GL_TRIANGLE_FAN; break;
    // 6 keeps the current mode.
    case 6: break;
    default: mode = GL_TRIANGLES; break;
    }
}

} // namespace gl44
} // namespace morv
