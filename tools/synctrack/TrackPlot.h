#pragma once

#include "sync/SyncTrack.h"

#include <string>

struct PlotOptions
{
    int width = 800;
    int height = 400;
    // Rows shown; both 0 to fit the keys with a margin.
    double fromRow = 0.0;
    double toRow = 0.0;
};

// Draws the track's value over rows into a PNG file: the curve as the player
// evaluates it, every key as a square coloured by its interpolation, faint
// lines every beat and darker ones every bar (4 beats), the zero line, and
// the value range (left) and row range (bottom right) in the corners. False, with error set,
// when the file cannot be written.
bool PlotTrack(const SyncTrack &track, const PlotOptions &options, const std::string &path, std::string &error);
