// The platform plug-in brings GLFW and Xlib, which keep allocations for as long
// as they are loaded; when the plug-in is unloaded at the end of a test,
// LeakSanitizer would report them. Keeping both loaded for the whole test
// process leaves them reachable.
#include <dlfcn.h>

namespace
{

struct KeepWindowSystem
{
    KeepWindowSystem()
    {
        dlopen("libglfw.so.3", RTLD_NOW | RTLD_NODELETE);
        dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
    }
} keepWindowSystem;

} // namespace
