// Leak checks only (sanitizer builds). Mesa's dispatch library and software
// driver, GLFW and Xlib keep allocations for as long as they are loaded; when
// the window system shuts down, the driver is unloaded and those blocks become
// unreachable, which LeakSanitizer reports in every run. Keeping the libraries
// loaded to the end of the process leaves them reachable. The platform
// compiles this in, and so do tests that use GL without the platform.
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
        for (const char *path :
             {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
              "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        {
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE))
                return;
        }
    }
} keepGraphicsLoaded;

} // namespace
