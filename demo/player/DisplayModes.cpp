/*
 * Turns the display's mode list into distinct resolutions of one colour depth, and finds the index
 * of a wanted size for preselection.
 */
#include "DisplayModes.h"

#include <cstddef>

namespace kelvane
{

std::vector<Resolution> BuildResolutionList(const std::vector<DisplayMode> &modes, int bitsPerPixel)
{
    constexpr size_t kMaxEntries = 4096;
    std::vector<Resolution> list;
    for (const DisplayMode &mode : modes)
    {
        if (list.size() >= kMaxEntries)
            break;
        if (mode.bitsPerPixel != bitsPerPixel)
            continue;
        const Resolution resolution{mode.width, mode.height};
        // Only a repeat of the entry just added is dropped, so duplicates collapse only when equal
        // sizes come together.
        if (!list.empty() && list.back() == resolution)
            continue;
        list.push_back(resolution);
    }
    return list;
}

int PreselectedResolution(const std::vector<Resolution> &list, Resolution wanted)
{
    // Keeps the last match, or -1 when the size is absent.
    int selected = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == wanted)
            selected = static_cast<int>(i);
    return selected;
}

} // namespace kelvane
