#pragma once

#include <string>
#include <vector>

namespace kelvane
{

// What the viewer or a script asked for on the command line.
struct PlayerOptions
{
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // No option at all: the setup dialog asks.
    bool showDialog = true;
    bool help = false;
    bool version = false;
    // Name each plug-in library on standard error before loading it.
    bool verbose = false;
    // Only warnings and errors on standard error.
    bool quiet = false;
    // The run directory to change into before anything else; empty: the current one.
    std::string directory;
    // --new: the directory to lay a new show out in, instead of playing.
    std::string newShow;
    // --template: what --new lays out, "basic" (one scene of sprites) or
    // "effects" (shader effects, "[UNIFORM]" tracks, blend modes).
    std::string showTemplate = "basic";
    // --self-contained: the new show carries a copy of the player and its plug-ins.
    bool selfContained = false;
    // Also load the plug-ins in the show's plugins/ (its native code).
    bool loadShowPlugins = false;
    // Where the plug-ins are loaded from, in order; filled by the program
    // before it plays or checks.
    std::vector<std::string> pluginDirectories;

    // Check the run directory and exit instead of playing.
    bool check = false;
    // The sync tracks' text form, compiled in the process instead of the
    // track files; relative to the run directory.
    std::string tracksPath;
    // Reload what changes in the run directory while playing.
    bool watch = false;

    // Offline rendering to a video file, or to numbered PNG frames when the
    // path ends in "/".
    std::string capturePath;
    // Frames a second of a capture, and of the show's simulation when a
    // live run is pre-rolled to a new position.
    int fps = 60;
    // The music starts here, live or captured.
    double from = 0.0;
    // Negative: until the music ends. Live in author mode: the loop's end.
    double to = -1.0;
    // "h264", "ffv1", "png"; empty: from the capture path.
    std::string codec;
    // H.264's constant-quality factor (0 to 51); -1: the default.
    int quality = -1;
    // Music positions in seconds written as PNG stills.
    std::vector<double> stills;
    // A capture may replace existing files.
    bool overwrite = false;
    // --chunk K/N: the K-th of N parts of the range, without sound; 0/0: all.
    int chunk = 0;
    int chunks = 0;
    // --join LIST: join the chunk videos of a concat list into the capture path.
    std::string join;
    // Author mode from the start: transport keys, overlay, no end at the
    // music's end.
    bool author = false;
    // The overlay outside author mode, and in captures.
    bool hud = false;
    // The key editor's web page (implies author and watch), on this port of
    // 127.0.0.1; 0: a free one.
    bool editor = false;
    int editorPort = 0;
};

// Reads the arguments (GNU style: "--opt value", "--opt=value", short options
// where listed) into options. On a bad option or value returns false with a
// one-line reason in error.
bool ParseCommandLine(int argc, const char *const *argv, PlayerOptions &options, std::string &error);

// The usage text for --help, one option a line, with the exit statuses.
std::string UsageText(const std::string &program);

// The version line for --version.
std::string VersionText(const std::string &program);

} // namespace kelvane
