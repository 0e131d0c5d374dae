/*
 * Declares one painter per generated image, all with the same signature so a table can call any of
 * them: paint frame index of count onto the given canvas. They are grouped by scene, with the
 * small particle sprites last.
 */
#pragma once

#include "Canvas.h"

namespace artgen
{

// Frame painters, one per image; each draws frame `index` of `count` into `f`.

void DrawTitleCard(Canvas &f, int index, int count);

void DrawDesertSky(Canvas &f, int index, int count);
void DrawMoon(Canvas &f, int index, int count);
void DrawTwinkleStars(Canvas &f, int index, int count);
void DrawMountains(Canvas &f, int index, int count);
void DrawDunes(Canvas &f, int index, int count);
void DrawWanderer(Canvas &f, int index, int count);
void DrawCampfire(Canvas &f, int index, int count);

// The dusk city painters, defined in CityArt.cpp; those there that ignore index and count draw the
// same picture for every frame.
void DrawDuskSky(Canvas &f, int index, int count);
void DrawSkylineFar(Canvas &f, int index, int count);
void DrawSkylineNear(Canvas &f, int index, int count);
void DrawFlickerWindows(Canvas &f, int index, int count);
void DrawNeonSign(Canvas &f, int index, int count);
void DrawRobotIdle(Canvas &f, int index, int count);
void DrawRobotDance(Canvas &f, int index, int count);
void DrawStreet(Canvas &f, int index, int count);

void DrawSeaBackdrop(Canvas &f, int index, int count);
void DrawLightRays(Canvas &f, int index, int count);
void DrawReefFar(Canvas &f, int index, int count);
void DrawReefNear(Canvas &f, int index, int count);
void DrawJellyfish(Canvas &f, int index, int count);
void DrawKelp(Canvas &f, int index, int count);
void DrawFishSchool(Canvas &f, int index, int count);

// Painters for small particle sprites.
void DrawParticleGlow(Canvas &f, int index, int count);
void DrawParticleSpark(Canvas &f, int index, int count);
void DrawParticleBubble(Canvas &f, int index, int count);
void DrawParticleEmber(Canvas &f, int index, int count);

} // namespace artgen
