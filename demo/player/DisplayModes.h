#pragma once

#include <vector>

namespace kelvane
{

// A display mode as the window system enumerates it.
struct DisplayMode
{
    int width;
    int height;
    int bitsPerPixel;
};

struct Resolution
{
    int width;
    int height;

    bool operator==(const Resolution &other) const { return width == other.width && height == other.height; }
};

// The setup dialog's resolution list: modes of the wanted depth in
// enumeration order, a mode equal to the one just added skipped (each
// resolution is enumerated once per refresh rate), at most 4096 entries.
std::vector<Resolution> BuildResolutionList(const std::vector<DisplayMode> &modes, int bitsPerPixel);

// The entry to preselect for the wanted resolution: the last equal entry,
// or -1 when none is equal.
int PreselectedResolution(const std::vector<Resolution> &list, Resolution wanted);

} // namespace kelvane
