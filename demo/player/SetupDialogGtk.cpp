// The setup dialog on GTK 3, with the primary display's modes from XRandR.
#include "DisplayModes.h"
#include "SetupDialog.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>

namespace kelvane
{

namespace
{

// The primary output's modes in the order XRandR lists them. X screens of
// 24-bit depth store pixels in 32 bits, so they count as 32-bit modes.
std::vector<DisplayMode> PrimaryDisplayModes(Display *display)
{
    std::vector<DisplayMode> modes;
    const int screen = DefaultScreen(display);
    const int depth = DefaultDepth(display, screen);
    const int bitsPerPixel = (depth == 24 || depth == 32) ? 32 : depth;
    const Window root = RootWindow(display, screen);

    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
    {
        modes.push_back({DisplayWidth(display, screen), DisplayHeight(display, screen), bitsPerPixel});
        return modes;
    }
    XRRScreenResources *resources = XRRGetScreenResourcesCurrent(display, root);
    if (resources == nullptr)
        return modes;
    RROutput output = XRRGetOutputPrimary(display, root);
    if (output == None && resources->noutput > 0)
        output = resources->outputs[0];
    XRROutputInfo *info = output != None ? XRRGetOutputInfo(display, resources, output) : nullptr;
    if (info != nullptr)
    {
        for (int i = 0; i < info->nmode; ++i)
            for (int m = 0; m < resources->nmode; ++m)
                if (resources->modes[m].id == info->modes[i])
                    modes.push_back({static_cast<int>(resources->modes[m].width),
                                     static_cast<int>(resources->modes[m].height), bitsPerPixel});
        XRRFreeOutputInfo(info);
    }
    XRRFreeScreenResources(resources);
    return modes;
}

GtkWidget *RightAligned(const char *text)
{
    GtkWidget *label = gtk_label_new(text);
    gtk_widget_set_halign(label, GTK_ALIGN_END);
    return label;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int KelvaneShowSetupDialog(VideoSettings *settings)
{
    // Numbers in data files are read and written in the C locale whatever
    // the toolkit would set.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr))
        return -1;

    std::vector<Resolution> list;
    GdkDisplay *gdkDisplay = gdk_display_get_default();
    if (gdkDisplay != nullptr && GDK_IS_X11_DISPLAY(gdkDisplay))
        list = BuildResolutionList(PrimaryDisplayModes(GDK_DISPLAY_XDISPLAY(gdkDisplay)), settings->bitsPerPixel);

    GtkWidget *dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), "Kelvane");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    GtkWidget *run = gtk_dialog_add_button(GTK_DIALOG(dialog), "Run", GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    GtkWidget *title = gtk_label_new("Kelvane");
    gtk_grid_attach(GTK_GRID(grid), title, 0, 0, 2, 1);

    GtkWidget *combo = gtk_combo_box_text_new();
    for (const Resolution &resolution : list)
    {
        char text[500];
        std::snprintf(text, sizeof(text), "%d * %d", resolution.width, resolution.height);
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), text);
    }
    const int preselected = PreselectedResolution(list, {settings->width, settings->height});
    if (preselected >= 0)
        gtk_combo_box_set_active(GTK_COMBO_BOX(combo), preselected);
    gtk_grid_attach(GTK_GRID(grid), RightAligned("Resolution:"), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), combo, 1, 1, 1, 1);

    GtkWidget *fullscreen = gtk_check_button_new();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(fullscreen), settings->windowed == 0);
    gtk_grid_attach(GTK_GRID(grid), RightAligned("Fullscreen:"), 0, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), fullscreen, 1, 2, 1, 1);

    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(run);

    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    int result = 0;
    if (response == GTK_RESPONSE_OK)
    {
        const int selected = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
        // With nothing selected the initial resolution stays.
        if (selected >= 0 && selected < static_cast<int>(list.size()))
        {
            settings->width = list[static_cast<size_t>(selected)].width;
            settings->height = list[static_cast<size_t>(selected)].height;
        }
        settings->windowed = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(fullscreen)) ? 0 : 1;
        result = 1;
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration();
    return result;
}

} // namespace kelvane
