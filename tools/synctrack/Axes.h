#pragma once

#include <string>

// Tick spacing and labels shared by the plot and the timeline. Rows are the
// player's: 8 per beat, 4 beats per bar.
constexpr int kRowsPerBeat = 8;
constexpr int kRowsPerBar = 32;

// The smallest of 1, 2, 5 times a power of ten (times 60 for minutes when
// minutes is set) that is at least least.
double NiceStep(double least, bool minutes = false);

// The smallest power of two of bars, at least one, that is at least least:
// music runs in phrases of 2, 4, 8 bars.
double BarStep(double least);

// "12 s", "1:05", "0.5 s": a time in seconds for an axis with that step.
std::string SecondsLabel(double seconds, double step);

// A row as the track text writes beats: "b16", or the row when it is not on a beat.
std::string BeatLabel(long long row);

// A value label: the shortest text of the value, rounded to the step.
std::string ValueLabel(double value, double step);
