#pragma once

#include "ShowOutline.h"

#include <string>

// The whole show in one picture, rows across: the time ruler (seconds and bar
// numbers), the scene shown (from "[SCENEID]", named from the scene list),
// the triggers, the two fades as the overlay's shade, then every other track
// as a lane of its own scaled to its range, with its keys; bar lines run
// through it all. A show without tracks gives a picture that says so. Width
// and height 0 choose them (the height from the lane count). False, with
// error set, when the file cannot be written.
bool DrawTimeline(const ShowOutline &show, const std::string &title, int width, int height, const std::string &path,
                  std::string &error);

// The layout, for tests: lanes start below the header and the fixed bands.
constexpr int kTimelineLabelWidth = 230;
constexpr int kTimelineRight = 16;
constexpr int kTimelineHeader = 76; // title and time ruler
constexpr int kTimelineSceneBand = 26;
constexpr int kTimelineTriggerBand = 22;
constexpr int kTimelineFadeLane = 22;
constexpr int kTimelineLane = 30;
