// Shows the setup dialog as the player does and prints the outcome:
// "run W H windowed|fullscreen", "cancel" or "unavailable".
#include "SetupDialog.h"

#include <cstdio>

using namespace kelvane;

int main()
{
    VideoSettings settings;
    switch (ShowSetupDialog(settings))
    {
    case SetupResult::Run:
        std::printf("run %d %d %s\n", settings.width, settings.height, settings.windowed ? "windowed" : "fullscreen");
        return 0;
    case SetupResult::Cancel:
        std::printf("cancel\n");
        return 255;
    default:
        std::printf("unavailable\n");
        return 1;
    }
}
