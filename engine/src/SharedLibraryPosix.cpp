/*
 * Wraps the POSIX dynamic loader and directory reading for plug-in loading; errors come back as
 * return values, with dlerror's text when a library fails to open.
 */
#include "SharedLibrary.h"

#include <dirent.h>
#include <dlfcn.h>

namespace morv
{
namespace os
{

const char *const kLibrarySuffix = ".so";

void *OpenLibrary(const std::string &path, std::string &error)
{
    // A path without "/" would make dlopen search the library path instead.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol during the open, so a missing dependency fails here rather
    // than at a later call; RTLD_LOCAL keeps this library's symbols from other libraries.
    void *library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char *reason = dlerror();
        error = reason ? reason : "unknown error";
    }
    return library;
}

void *FindSymbol(void *library, const char *name)
{
    return dlsym(library, name);
}

void CloseLibrary(void *library)
{
    dlclose(library);
}

bool ListDirectory(const std::string &directory, std::vector<std::string> &names)
{
    DIR *listing = opendir(directory.c_str());
    if (!listing)
        return false;
    // The names include "." and "..", which the suffix check in plug-in registration rejects.
    while (dirent *entry = readdir(listing))
        names.push_back(entry->d_name);
    closedir(listing);
    return true;
}

} // namespace os
} // namespace morv
