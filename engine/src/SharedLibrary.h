#pragma once

#include <string>
#include <vector>

// The operating system's side of plug-in loading: shared libraries and
// directory listings. One implementation file per operating system.

namespace morv
{
namespace os
{

// File name suffix of the platform's shared libraries, such as ".so".
extern const char *const kLibrarySuffix;

// Loads the library at path; null on failure, with the system's reason in error.
void *OpenLibrary(const std::string &path, std::string &error);
// The address of the exported symbol, or null.
void *FindSymbol(void *library, const char *name);
void CloseLibrary(void *library);

// Appends the entry names of the directory, in the order the system lists
// them; false when the directory cannot be listed.
bool ListDirectory(const std::string &directory, std::vector<std::string> &names);

} // namespace os
} // namespace morv
