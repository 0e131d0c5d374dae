#pragma once

// The one camera of the presentation, in sprite units; scale zooms.
struct Camera
{
    float x = 0.0f;
    float y = 0.0f;
    float scale = 1.0f;
};
