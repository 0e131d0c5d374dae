#include "DebugOutput.h"

#include <string>

#include <morv/Log.h>

#include "Gl.h"

namespace morv
{
namespace gl44
{

#ifdef MORV_GL_DEBUG

namespace
{

void GLAD_API_PTR OnDebugMessage(GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar *message,
                                 const void *)
{
    const std::string text = length >= 0 ? std::string(message, size_t(length)) : std::string(message);
    // A shader that fails to compile is bad input, not a GL error: its log already goes to standard output.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER)
        LogLine(Severity::Debug, "gl") << text;
    else if (type == GL_DEBUG_TYPE_ERROR)
        LogLine(Severity::Error, "gl") << text;
    else if (type == GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR)
        LogLine(Severity::Warning, "gl") << text;
    else
        LogLine(Severity::Debug, "gl") << text;
}

} // namespace

void EnableDebugOutput()
{
    glEnable(GL_DEBUG_OUTPUT);
    // Messages arrive inside the call that caused them, on this thread.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(&OnDebugMessage, nullptr);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
}

void DisableDebugOutput()
{
    glDebugMessageCallback(nullptr, nullptr);
    glDisable(GL_DEBUG_OUTPUT);
}

#else

void EnableDebugOutput() {}

void DisableDebugOutput() {}

#endif

} // namespace gl44
} // namespace morv
