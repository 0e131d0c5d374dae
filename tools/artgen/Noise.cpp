/*
 * Hash01 mixes integer lattice coordinates and a seed into a float in [0, 1). ValueNoise smoothly
 * blends the four hashes at the corners of the unit cell around a point. Fbm sums several
 * ValueNoise octaves at rising frequency and falling amplitude. All three are pure functions with
 * no shared state, so call order never changes a result.
 */
#include "Noise.h"

#include <cmath>

namespace artgen
{

float Hash01(int32_t x, int32_t y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    // The top 24 bits are scaled by 2^-24, so the largest value, 16777215, maps just below 1 and
    // every result is exactly representable.
    return (h >> 8) * (1.0f / 16777216.0f);
}

float ValueNoise(float x, float y, uint32_t seed)
{
    // floor, not truncation, keeps negative inputs in the right cell: x = -0.3 gives ix = -1 and
    // tx = 0.7.
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float tx = x - fx, ty = y - fy;
    // Smoothstep 3t² - 2t³ keeps 0.5 at 0.5 but has zero slope at the cell edges, which hides the
    // lattice seams.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    float a = Hash01(ix, iy, seed), b = Hash01(ix + 1, iy, seed);
    float c = Hash01(ix, iy + 1, seed), d = Hash01(ix + 1, iy + 1, seed);
    float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

float Fbm(float x, float y, uint32_t seed, int octaves, float gain)
{
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i)
    {
        // Each octave gets its own seed, 101 apart, so no octave is a scaled copy of another.
        sum += ValueNoise(x, y, seed + static_cast<uint32_t>(i) * 101u) * amp;
        norm += amp;
        amp *= gain;
        // Offsets keep the octaves' lattice points from lining up.
        x = x * 2.03f + 17.1f;
        y = y * 2.03f + 5.3f;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1, e.g. three octaves at gain 0.5
    // give norm 1.75. Callers must pass at least one octave, or norm stays 0.
    return sum / norm;
}

} // namespace artgen
