/*
 * Locates the running program's file through the /proc/self/exe link and a library's file through
 * dladdr.
 */
#include "ProgramFiles.h"

#include <dlfcn.h>
#include <unistd.h>

namespace kelvane
{

std::string ProgramPath()
{
    char path[4096];
    // readlink adds no terminating zero, so the returned length sizes the string; a failed read
    // gives an empty string.
    const ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return size > 0 ? std::string(path, static_cast<size_t>(size)) : std::string();
}

std::string LibraryPathOf(const void *address)
{
    Dl_info info;
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return "";
    return info.dli_fname;
}

std::string InstalledModuleDirectory()
{
#ifdef KELVANE_INSTALLED_MODULE_DIR
    // Set at build time; without it the result is empty.
    return KELVANE_INSTALLED_MODULE_DIR;
#else
    return "";
#endif
}

} // namespace kelvane
