// A library that does something the moment it is loaded, before anyone calls
// it: writes the file that MORV_TEST_MARKER names. Whether the file exists
// tells whether a player ran the library's code.
#include <cstdio>
#include <cstdlib>

namespace
{

__attribute__((constructor)) void WriteMarker()
{
    const char *path = std::getenv("MORV_TEST_MARKER");
    if (path == nullptr)
        return;
    if (std::FILE *marker = std::fopen(path, "w"))
    {
        std::fputs("loaded\n", marker);
        std::fclose(marker);
    }
}

} // namespace
