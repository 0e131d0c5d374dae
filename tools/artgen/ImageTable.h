#pragma once

#include <string>
#include <vector>

#include "Canvas.h"

namespace artgen
{

// Draws frame `index` of `count` into a frame-sized, transparent canvas.
using FrameFunction = void (*)(Canvas &frame, int index, int count);

// One image of the sample presentation: a horizontal strip of equally wide frames.
struct ImageSpec
{
    std::string file;    // relative to the data directory, as the assets name it
    std::string scene;   // sprite group that uses it; empty for the loading picture
    int frameWidth;      // pixels per frame
    int height;          // pixels
    int frames;          // frames in the strip
    float frameDuration; // suggested seconds per frame
    float layer;         // suggested depth layer
    bool transparent;    // has transparent pixels (cut-out shapes, glows)
    FrameFunction draw;
};

// Every image, in the order they are written.
const std::vector<ImageSpec> &Images();

// Draws every frame of the image side by side.
Canvas RenderStrip(const ImageSpec &spec);

} // namespace artgen
