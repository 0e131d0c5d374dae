#pragma once

namespace kelvane
{

// The viewer's choice in the setup dialog.
struct VideoSettings
{
    int width = 1280;
    int height = 720;
    int bitsPerPixel = 32;
    // Non-zero: in a window; zero: full screen.
    int windowed = 1;
};

enum class SetupResult
{
    Run,
    Cancel,
    // No dialog could be shown (no display, no dialog module).
    Unavailable,
};

// Shows the setup dialog and fills the settings on Run.
SetupResult ShowSetupDialog(VideoSettings &settings);

// The setup dialog module's entry point: 1 for Run, 0 for Cancel, -1 when it
// cannot show a dialog (no display). The module prints nothing; the player
// says why.
using SetupDialogEntry = int (*)(VideoSettings *settings);
#define KELVANE_SETUP_DIALOG_SYMBOL "KelvaneShowSetupDialog"

} // namespace kelvane
