/*
 * Holds the table of every image the tool paints and turns one entry into pixels. Images builds
 * its list once, on the first call, and returns that same vector on every later call; each entry
 * ties a file path, scene group, frame size, frame count, timing and depth hints to the painter
 * that draws it. RenderStrip takes one entry and calls its painter once per frame, pasting the
 * frames left to right into one strip.
 */
#include "ImageTable.h"

#include "Art.h"

namespace artgen
{

// The function-local static is built only on the first call (thread-safe since C++11), so the
// returned reference stays valid for the rest of the program.
const std::vector<ImageSpec> &Images()
{
    // file, scene, frame width, height, frames, seconds per frame, layer, transparent, painter
    static const std::vector<ImageSpec> kImages = {
        {"loader.png", "", 1280, 720, 1, 1.0f, 0.0f, false, DrawTitleCard},

        {"images/intro/sky.png", "intro", 1024, 576, 1, 1.0f, 0.0f, false, DrawDesertSky},
        {"images/intro/stars.png", "intro", 256, 128, 4, 0.25f, 0.1f, true, DrawTwinkleStars},
        {"images/intro/moon.png", "intro", 128, 128, 1, 1.0f, 0.2f, true, DrawMoon},
        {"images/intro/mountains.png", "intro", 1536, 320, 1, 1.0f, 0.4f, true, DrawMountains},
        {"images/intro/dunes.png", "intro", 2048, 256, 1, 1.0f, 0.8f, true, DrawDunes},
        {"images/intro/campfire.png", "intro", 64, 64, 6, 0.1f, 1.0f, true, DrawCampfire},
        {"images/intro/wanderer.png", "intro", 64, 64, 8, 0.125f, 1.0f, true, DrawWanderer},

        {"images/scene2/sky.png", "scene2", 1024, 576, 1, 1.0f, 0.0f, false, DrawDuskSky},
        {"images/scene2/skyline_far.png", "scene2", 2048, 320, 1, 1.0f, 0.3f, true, DrawSkylineFar},
        {"images/scene2/skyline_near.png", "scene2", 2048, 384, 1, 1.0f, 0.6f, true, DrawSkylineNear},
        {"images/scene2/windows.png", "scene2", 128, 192, 4, 0.25f, 0.7f, true, DrawFlickerWindows},
        {"images/scene2/sign.png", "scene2", 192, 80, 4, 0.125f, 0.7f, true, DrawNeonSign},
        {"images/scene2/street.png", "scene2", 2048, 96, 1, 1.0f, 0.9f, true, DrawStreet},
        {"images/scene2/robot_idle.png", "scene2", 96, 96, 4, 0.125f, 1.0f, true, DrawRobotIdle},
        {"images/scene2/robot_dance.png", "scene2", 96, 96, 6, 0.1666667f, 1.0f, true, DrawRobotDance},

        {"images/finale/sea.png", "finale", 1024, 576, 1, 1.0f, 0.0f, false, DrawSeaBackdrop},
        {"images/finale/rays.png", "finale", 1024, 576, 1, 1.0f, 0.1f, true, DrawLightRays},
        {"images/finale/reef_far.png", "finale", 2048, 256, 1, 1.0f, 0.4f, true, DrawReefFar},
        {"images/finale/fish.png", "finale", 128, 64, 4, 0.15f, 0.5f, true, DrawFishSchool},
        {"images/finale/kelp.png", "finale", 64, 192, 4, 0.25f, 0.7f, true, DrawKelp},
        {"images/finale/reef_near.png", "finale", 2048, 256, 1, 1.0f, 0.8f, true, DrawReefNear},
        {"images/finale/jellyfish.png", "finale", 64, 96, 6, 0.125f, 1.0f, true, DrawJellyfish},

        {"images/particles/glow.png", "", 32, 32, 1, 1.0f, 1.3f, true, DrawParticleGlow},
        {"images/particles/spark.png", "", 32, 32, 1, 1.0f, 1.3f, true, DrawParticleSpark},
        {"images/particles/bubble.png", "", 32, 32, 1, 1.0f, 1.3f, true, DrawParticleBubble},
        {"images/particles/ember.png", "", 32, 32, 1, 1.0f, 1.3f, true, DrawParticleEmber},
    };
    return kImages;
}

Canvas RenderStrip(const ImageSpec &spec)
{
    // The strip is frames times frameWidth wide: the campfire's 6 frames of 64 give 384 by 64.
    Canvas strip(spec.frameWidth * spec.frames, spec.height);
    for (int i = 0; i < spec.frames; ++i)
    {
        // A fresh canvas for each frame, so no frame inherits pixels the painter drew for the one
        // before.
        Canvas frame(spec.frameWidth, spec.height);
        // The painter gets the frame number and total so animated painters can turn i / frames
        // into a phase.
        spec.draw(frame, i, spec.frames);
        // Frame i lands at x = i * frameWidth; the wanderer's frame 3 starts at 192.
        strip.Draw(frame, i * spec.frameWidth, 0);
    }
    return strip;
}

} // namespace artgen
