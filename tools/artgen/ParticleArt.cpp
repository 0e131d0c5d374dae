// Small particle sprites: soft round light, a four-point spark, a bubble and an ember.
#include <cmath>

#include "Art.h"

namespace artgen
{

void DrawParticleGlow(Canvas &f, int, int)
{
    // Sprites are square, so one centre value serves both axes, and a radius of c reaches the
    // frame edge.
    const float c = f.Width() * 0.5f;
    f.Glow(c, c, c, Rgb(0xffffff), 1.0f);
    // A second, smaller glow at 35% of the radius adds a brighter core on top of the wide falloff.
    f.Glow(c, c, c * 0.35f, Rgb(0xffffff), 0.6f);
}

void DrawParticleSpark(Canvas &f, int, int)
{
    const float c = f.Width() * 0.5f;
    f.Glow(c, c, c * 0.6f, Rgb(0xfff4c0), 0.7f);
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
        {
            // Distances are measured from pixel centres, hence the +0.5.
            float dx = std::fabs(x + 0.5f - c), dy = std::fabs(y + 0.5f - c);
            // Two crossed thin rays that taper to the tips.
            float ray = std::max(Clamp01(1.0f - dy / 1.5f) * Clamp01(1.0f - dx / c),
                                 Clamp01(1.0f - dx / 1.5f) * Clamp01(1.0f - dy / c));
            f.AddLight(x, y, Rgb(0xffffff), ray);
        }
}

void DrawParticleBubble(Canvas &f, int, int)
{
    // The 3 px margin keeps the rim inside the frame.
    const float c = f.Width() * 0.5f, r = c - 3.0f;
    f.Fill(
        0, 0, f.Width(), f.Height(), [&](float x, float y) { return DistCircle(x, y, c, c, r); },
        [&](float x, float y) {
            float k = std::hypot(x - c, y - c) / r;
            // Alpha is 0.12 at the centre and rises as k^6 to 0.82 at the rim, so the inside stays
            // clear; at k = 0.5 it adds only about 0.011.
            return WithAlpha(Rgb(0xc8f4ff), 0.12f + 0.7f * std::pow(k, 6.0f));
        });
    // Highlight to the upper left of the centre, with a small glint below and to the right.
    f.FillEllipse(c - r * 0.4f, c - r * 0.45f, r * 0.3f, r * 0.18f, Rgb(0xffffff, 0.9f));
    f.FillCircle(c + r * 0.45f, c + r * 0.4f, 1.2f, Rgb(0xffffff, 0.6f));
}

void DrawParticleEmber(Canvas &f, int, int)
{
    const float c = f.Width() * 0.5f;
    f.Glow(c, c, c, Rgb(0xff6a1a), 0.8f);
    f.Glow(c, c, c * 0.45f, Rgb(0xffc060), 0.9f);
    f.FillCircle(c, c, 2.5f, Rgb(0xfff0c0));
}

} // namespace artgen
