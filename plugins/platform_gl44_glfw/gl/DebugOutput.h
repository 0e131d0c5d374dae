#pragma once

namespace morv
{
namespace gl44
{

// In builds with MORV_GL_DEBUG, sends the current context's debug messages to
// the log as component "gl": GL errors as errors, undefined behaviour as
// warnings, everything else as debug lines. Elsewhere does nothing.
void EnableDebugOutput();
// Stops the messages, so that no callback into this library outlives it.
void DisableDebugOutput();

} // namespace gl44
} // namespace morv
