/*
 * Wraps one OpenGL buffer object through direct state access. The constructor creates the name,
 * and Allocate gives it immutable storage whose capabilities come from StorageFlags. Upload,
 * Download, Map and Unmap then work on that storage by name, without binding it. The access flags
 * passed to Map are translated by AccessBits and must stay within what Allocate granted.
 */
#include "Buffer.h"

#include "Gl.h"

namespace morv
{
namespace gl44
{

namespace
{

GLbitfield StorageFlags(gpu::EBufferFlags flags)
{
    unsigned bits = unsigned(flags);
    GLbitfield storage = 0;
    if (bits & unsigned(gpu::EBufferFlags::MapRead))
        storage |= GL_MAP_READ_BIT;
    if (bits & unsigned(gpu::EBufferFlags::MapWrite))
        storage |= GL_MAP_WRITE_BIT;
    // Persistent storage is also made coherent, so a map may ask for Persistent and Coherent
    // together.
    if (bits & unsigned(gpu::EBufferFlags::MapPersistent))
        storage |= GL_MAP_PERSISTENT_BIT | GL_MAP_COHERENT_BIT;
    if (bits & unsigned(gpu::EBufferFlags::DynamicStorage))
        storage |= GL_DYNAMIC_STORAGE_BIT;
    return storage;
}

GLbitfield AccessBits(gpu::EMapFlags access)
{
    unsigned bits = unsigned(access);
    GLbitfield result = 0;
    if (bits & unsigned(gpu::EMapFlags::Read))
        result |= GL_MAP_READ_BIT;
    if (bits & unsigned(gpu::EMapFlags::Write))
        result |= GL_MAP_WRITE_BIT;
    if (bits & unsigned(gpu::EMapFlags::Discard))
        result |= GL_MAP_INVALIDATE_RANGE_BIT;
    if (bits & unsigned(gpu::EMapFlags::Persistent))
        result |= GL_MAP_PERSISTENT_BIT;
    if (bits & unsigned(gpu::EMapFlags::Coherent))
        result |= GL_MAP_COHERENT_BIT;
    return result;
}

} // namespace

Buffer::Buffer()
{
    glCreateBuffers(1, &name_);
}

Buffer::~Buffer()
{
    // Deletion is skipped when the window's context is already gone, because no OpenGL call may be
    // made without one.
    if (ContextIsCurrent())
        glDeleteBuffers(1, &name_);
}

bool Buffer::ReservedQuery()
{
    return true;
}

void Buffer::Allocate(int size, gpu::EBufferFlags flags)
{
    // The storage is immutable, so OpenGL rejects a second Allocate on the same buffer. Upload
    // works only when DynamicStorage was given.
    glNamedBufferStorage(name_, size, nullptr, StorageFlags(flags));
}

void Buffer::Upload(int offset, int size, const void *data)
{
    glNamedBufferSubData(name_, offset, size, data);
}

void Buffer::Download(int offset, int size, void *destination)
{
    glGetNamedBufferSubData(name_, offset, size, destination);
}

void *Buffer::Map(int offset, int length, gpu::EMapFlags access)
{
    mapped_ = glMapNamedBufferRange(name_, offset, length, AccessBits(access));
    return mapped_;
}

void Buffer::Unmap()
{
    glUnmapNamedBuffer(name_);
    mapped_ = nullptr;
}

} // namespace gl44
} // namespace morv
