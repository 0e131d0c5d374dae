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
    // For the seconds axis.
    double tempo = 120.0;
};

// Why rows from..to cannot be plotted: an end outside the rows a track can
// hold (32-bit), or from not below to. Empty when they can.
std::string PlotRangeProblem(double from, double to);

// The plot area inside the picture: the rows shown run from its left edge to
// its right edge, the values from its bottom to its top.
constexpr int kPlotLeft = 64;
constexpr int kPlotRight = 16; // from the right edge
constexpr int kPlotTop = 52;
constexpr int kPlotBottom = 40; // from the bottom edge

// Draws the track's value over rows into a PNG file: its name as the title,
// the curve as the player evaluates it, every key as a square coloured by its
// interpolation (with a legend), faint lines every beat and darker ones every
// bar, the zero line, the values on the left, beats below ("b16", as the
// track text writes them) and seconds at the tempo above. False, with error
// set, when the file cannot be written.
bool PlotTrack(const SyncTrack &track, const PlotOptions &options, const std::string &path, std::string &error);
