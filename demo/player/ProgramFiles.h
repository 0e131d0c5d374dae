#pragma once

#include <string>

namespace kelvane
{

// Where the running program's files are, to copy them into a new run directory.

// The program's own file; empty when it cannot be found.
std::string ProgramPath();

// The file of the loaded library that holds the address; empty when none does.
std::string LibraryPathOf(const void *address);

// The directory where the installed plug-ins and setup dialog sit relative to
// the program (beside it in a run directory, under the library directory
// once installed), in the order to look.
std::string InstalledModuleDirectory();

} // namespace kelvane
