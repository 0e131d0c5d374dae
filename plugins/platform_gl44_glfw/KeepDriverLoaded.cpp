// Mesa's dispatch library keeps strdup'ed entry point names for as long as it
// is loaded. Once GLFW and this plug-in are unloaded at shutdown it would go
// too and leave them unreachable, which LeakSanitizer reports in every
// sanitized run of a program; keeping it resident leaves them reachable.
#include <dlfcn.h>

namespace
{

struct KeepDriverLoaded
{
    KeepDriverLoaded() { dlopen("libglapi.so.0", RTLD_NOW | RTLD_NODELETE); }
} keepDriverLoaded;

} // namespace
