// Leak checking only. Mesa's dispatch library and software driver, GLFW and
// Xlib keep allocations for as long as they are loaded; once the last GL user
// unloads them at the end of a test, LeakSanitizer reports those blocks.
// Keeping them loaded for the whole test process leaves them reachable.
#include <dlfcn.h>

#include <initializer_list>

namespace
{

struct KeepGraphicsLoaded
{
    KeepGraphicsLoaded()
    {
        dlopen("libglapi.so.0", RTLD_NOW | RTLD_NODELETE);
        dlopen("libglfw.so.3", RTLD_NOW | RTLD_NODELETE);
        dlopen("libX11.so.6", RTLD_NOW | RTLD_NODELETE);
        for (const char *path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                                 "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        {
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE))
                return;
        }
    }
} keepGraphicsLoaded;

} // namespace
