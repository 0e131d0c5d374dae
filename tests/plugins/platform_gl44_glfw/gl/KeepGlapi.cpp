// Mesa's dispatch library keeps strdup'ed entry point names for as long as it is
// loaded; once the last GL user unloads it, LeakSanitizer reports them. Keeping
// it loaded for the whole test process leaves them reachable.
#include <dlfcn.h>

namespace
{

struct KeepGlapi
{
    KeepGlapi() { dlopen("libglapi.so.0", RTLD_NOW | RTLD_NODELETE); }
} keepGlapi;

} // namespace
