// Drawing makes Mesa's software driver keep allocations for as long as it is
// loaded; when the context goes at the end of the run the driver is unloaded
// and LeakSanitizer would report them. Keeping it loaded for the whole test
// process leaves them reachable.
#include <dlfcn.h>

#include <initializer_list>

namespace
{

struct KeepDriver
{
    KeepDriver()
    {
        for (const char *path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                                 "/usr/lib64/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        {
            if (dlopen(path, RTLD_NOW | RTLD_NODELETE))
                return;
        }
    }
} keepDriver;

} // namespace
