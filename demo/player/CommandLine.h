#pragma once

#include <string>

// What the viewer or a script asked for on the command line.
struct PlayerOptions
{
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    // No option at all: the setup dialog asks.
    bool showDialog = true;
    bool help = false;

    // Offline rendering to a video file, or to numbered PNG frames when the
    // path ends in "/".
    std::string capturePath;
    int fps = 60;
    double from = 0.0;
    // Negative: until the music ends.
    double to = -1.0;
};

// Reads the arguments into options. On a bad option or value returns false
// with a one-line reason in error.
bool ParseCommandLine(int argc, const char *const *argv, PlayerOptions &options, std::string &error);

// The usage text, one option a line.
std::string UsageText(const std::string &program);
