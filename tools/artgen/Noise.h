#pragma once

#include <cstdint>

namespace artgen
{

// Deterministic integer hash to 0..1: the only source of randomness, so every run draws the same.
float Hash01(int32_t x, int32_t y, uint32_t seed);
// Smooth value noise in 0..1 with unit cell size.
float ValueNoise(float x, float y, uint32_t seed);
// Fractal sum of value noise, normalised to 0..1.
float Fbm(float x, float y, uint32_t seed, int octaves, float gain = 0.5f);

} // namespace artgen
