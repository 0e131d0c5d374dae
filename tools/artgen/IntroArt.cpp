// The night desert: sky, moon, twinkling stars, mountains, dunes, a wanderer and a campfire.
#include <cmath>

#include "Art.h"
#include "Noise.h"

namespace artgen
{

namespace
{

// Turns fractions of a cycle, such as index / count, into angles.
constexpr float kPi = 3.14159265f;

// A moonlit ridge line in pixels from the top, from ridged fractal noise.
float MountainRidge(float x, float height)
{
    // Sums five octaves; each starts at half the amplitude of the last times 0.84 (1, 0.42, 0.18,
    // ...) and at 2.05 times its frequency.
    float n = 0.0f, amp = 1.0f, norm = 0.0f, fx = x * 0.0032f;
    for (int i = 0; i < 5; ++i)
    {
        // The row 3.7 * i and seed 41 + i give every octave its own slice of noise, so octaves do
        // not line up.
        float v = ValueNoise(fx, 3.7f * i, 41u + i);
        // Folding with 1 - |2v - 1| turns mid-range noise into sharp crests and both extremes into
        // troughs.
        n += (1.0f - std::fabs(2.0f * v - 1.0f)) * amp;
        norm += amp;
        amp *= 0.42f;
        fx *= 2.05f;
    }
    // Dividing by the summed amplitudes (about 1.72) keeps n on the scale of a single octave.
    n /= norm;
    // n = 0 puts the ridge at 0.92 of the height, n = 1 at 0.14; squaring n keeps most of the
    // range low and lets only strong noise make tall peaks.
    return height * (0.92f - 0.78f * n * n);
}

} // namespace

// Ignores the frame number, so the sky is one still picture: a gradient, then a milky way lighting
// every pixel, then scattered stars.
void DrawDesertSky(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    f.VerticalGradient({{0.0f, Rgb(0x05071a)},
                        {0.45f, Rgb(0x141a46)},
                        {0.75f, Rgb(0x352a62)},
                        {0.9f, Rgb(0x6a3a6e)},
                        {1.0f, Rgb(0x9a5a6a)}});
    // The milky way: a cloudy band across the sky, brighter where the noise gathers.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // Coordinates rotated to the band: across is zero on the line y = 0.45h - 0.45x, which
            // starts at 0.45 of the height on the left edge and climbs to the right.
            float along = (x - 0.9f * y) / w;
            float across = (0.45f * x + y - 0.45f * h) / h;
            // A Gaussian falloff: across = 0.2 gives exp(-0.72), about 0.49 of full brightness.
            float band = std::exp(-across * across * 18.0f);
            float cloud = Fbm(x * 0.012f, y * 0.012f, 7u, 5);
            float dust = Fbm(x * 0.03f, y * 0.03f, 9u, 3);
            // The band only shows where cloud noise passes 0.35, and a slow sine along it makes it
            // swell and thin.
            float v = band * SmoothStep(0.35f, 0.8f, cloud) * (0.7f + 0.3f * std::sin(along * 6.0f));
            // Dense dust noise carves dark lanes, taking off up to 60 percent.
            v *= 1.0f - 0.6f * SmoothStep(0.55f, 0.75f, dust);
            f.AddLight(x, y, Mix(Rgb(0x8fa0ff), Rgb(0xffd0f0), cloud), v * 0.32f);
        }
    }
    // Stars: one chance per 6 x 6 cell, more inside the band, fading into the horizon haze.
    for (int cy = 0; cy < h / 6; ++cy)
    {
        for (int cx = 0; cx < w / 6; ++cx)
        {
            // A jittered grid: each 6 x 6 cell gets one candidate at a hashed spot inside it, and
            // seeds 11 to 15 give each cell independent values for position, acceptance,
            // brightness and tint.
            float x = cx * 6 + Hash01(cx, cy, 11u) * 6.0f, y = cy * 6 + Hash01(cx, cy, 12u) * 6.0f;
            float across = (0.45f * x + y - 0.45f * h) / h;
            // From 0.10 away from the band up to 0.35 on its centre line.
            float chance = 0.10f + 0.25f * std::exp(-across * across * 18.0f);
            if (Hash01(cx, cy, 13u) > chance)
                continue;
            // Stars keep full strength above 0.55 of the height and vanish by 0.95.
            float fade = 1.0f - SmoothStep(0.55f, 0.95f, y / h);
            // Cubing the hash makes most stars dim: a hash of 0.5 gives 0.25 + 0.75 * 0.125, about
            // 0.34.
            float bright = (0.25f + 0.75f * std::pow(Hash01(cx, cy, 14u), 3.0f)) * fade;
            Color tint = Mix(Rgb(0xbfd0ff), Rgb(0xfff0d0), Hash01(cx, cy, 15u));
            f.AddLight(static_cast<int>(x), static_cast<int>(y), tint, bright);
            // Only stars whose cubed hash passes about 0.47 (hash above about 0.78, before fading)
            // get the plus-shaped halo at 35 percent.
            if (bright > 0.6f)
            {
                f.AddLight(static_cast<int>(x) + 1, static_cast<int>(y), tint, bright * 0.35f);
                f.AddLight(static_cast<int>(x) - 1, static_cast<int>(y), tint, bright * 0.35f);
                f.AddLight(static_cast<int>(x), static_cast<int>(y) + 1, tint, bright * 0.35f);
                f.AddLight(static_cast<int>(x), static_cast<int>(y) - 1, tint, bright * 0.35f);
            }
        }
    }
}

void DrawMoon(Canvas &f, int, int)
{
    // One value serves as both centre coordinates, so the canvas is taken as square; at 128 wide,
    // r is about 30.7.
    const float c = f.Width() * 0.5f, r = f.Width() * 0.24f;
    f.Glow(c, c, c, Rgb(0xa8b8ff), 0.45f);
    f.Glow(c, c, r * 1.5f, Rgb(0xe8ecff), 0.35f);
    // Fill takes a bounding box, a signed distance and a colour function.
    f.Fill(
        c - r, c - r, c + r, c + r, [&](float x, float y) { return DistCircle(x, y, c, c, r); },
        [&](float x, float y) {
            // Maria and craters from noise, a soft limb darkening towards the edge.
            float mare = SmoothStep(0.5f, 0.7f, Fbm(x * 0.07f, y * 0.07f, 21u, 4));
            // 0 at the centre, 1 at the rim, where the cube darkening reaches 0.75.
            float limb = std::hypot(x - c, y - c) / r;
            Color base = Mix(Rgb(0xf6f0dc), Rgb(0xb8b4c8), mare * 0.8f);
            return Scale(base, 1.0f - 0.25f * limb * limb * limb);
        });
    // Each crater is x offset, y offset and radius, all as fractions of the moon's radius.
    const float craters[][3] = {{-0.35f, -0.3f, 0.16f},
                                {0.3f, 0.35f, 0.12f},
                                {0.4f, -0.25f, 0.08f},
                                {-0.15f, 0.45f, 0.09f},
                                {0.05f, -0.05f, 0.06f}};
    for (const auto &k : craters)
    {
        float x = c + k[0] * r, y = c + k[1] * r, cr = k[2] * r;
        f.FillCircle(x, y, cr, Rgb(0x9a96b0, 0.55f));
        // A lighter disc set down and right inside each dark one, leaving a dark rim on the upper
        // left.
        f.FillCircle(x + cr * 0.25f, y + cr * 0.25f, cr * 0.7f, Rgb(0xdad4e4, 0.5f));
    }
}

// Positions, sizes and tints come only from the star number, so the stars stay put across frames
// and only their brightness changes.
void DrawTwinkleStars(Canvas &f, int index, int count)
{
    // A handful of bright stars with cross spikes; each breathes with its own phase.
    const int stars = 7;
    for (int i = 0; i < stars; ++i)
    {
        // Keeps centres 16 pixels from the side edges and 12 from top and bottom.
        float x = 16.0f + Hash01(i, 0, 31u) * (f.Width() - 32.0f);
        float y = 12.0f + Hash01(i, 1, 31u) * (f.Height() - 24.0f);
        float phase = Hash01(i, 2, 31u);
        // Adding index / count makes one full cosine cycle over the strip, so the loop wraps
        // cleanly; b runs 0.1 to 1.0.
        float b = 0.55f + 0.45f * std::cos(2.0f * kPi * (static_cast<float>(index) / count + phase));
        float size = 3.0f + 5.0f * Hash01(i, 3, 31u);
        Color tint = Mix(Rgb(0xcfe0ff), Rgb(0xfff2c8), Hash01(i, 4, 31u));
        f.Glow(x, y, size * 1.6f, tint, 0.5f * b);
        // Brighter moments grow longer spikes: size times 1.2 to 2.6.
        float spike = size * (1.2f + 1.4f * b);
        for (int d = -static_cast<int>(spike); d <= static_cast<int>(spike); ++d)
        {
            // Weight falls linearly to zero at the spike's ends and is squared for a sharper
            // taper.
            float k = 1.0f - std::fabs(static_cast<float>(d)) / spike;
            f.AddLight(static_cast<int>(x) + d, static_cast<int>(y), tint, k * k * b);
            f.AddLight(static_cast<int>(x), static_cast<int>(y) + d, tint, k * k * b);
        }
    }
}

void DrawMountains(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    for (int x = 0; x < w; ++x)
    {
        // Sampled at the pixel centre; the height is in pixels from the top.
        float ridge = MountainRidge(x + 0.5f, static_cast<float>(h));
        // Difference of ridges 12 pixels apart, divided by 3; positive means the ridge drops
        // towards the right.
        float slope =
            (MountainRidge(x + 6.5f, static_cast<float>(h)) - MountainRidge(x - 5.5f, static_cast<float>(h))) / 3.0f;
        for (int y = 0; y < h; ++y)
        {
            // Antialiases the outline: a ridge at 100.3 gives row 100 a cover of 0.7 and every row
            // below full cover.
            float cover = Clamp01(y + 1.0f - ridge);
            if (cover <= 0.0f)
                continue;
            // 0 on the ridge, 1 at 0.6 of the height beneath it.
            float depth = Clamp01((y - ridge) / (h * 0.6f));
            Color rock = Mix(Rgb(0x3a3f78), Rgb(0x161a3c), depth);
            // Slopes facing the moon (on the left) catch a cold rim of light near the top.
            float lit = Clamp01(slope * 0.35f) * (1.0f - SmoothStep(0.0f, 0.25f, depth));
            rock = Mix(rock, Rgb(0x8a96d8), lit * 0.7f);
            // Snow on the highest peaks, broken up by noise.
            float snow = SmoothStep(0.42f, 0.3f, ridge / h) * (1.0f - SmoothStep(0.0f, 0.08f, depth));
            snow *= SmoothStep(0.4f, 0.6f, Fbm(x * 0.03f, y * 0.06f, 43u, 3));
            rock = Mix(rock, Rgb(0xc8d0f4), snow * (0.4f + 0.6f * Clamp01(slope * 0.5f + 0.5f)));
            // Haze thickens at the foot of the range.
            rock = Mix(rock, Rgb(0x4a3a74), SmoothStep(0.5f, 1.0f, static_cast<float>(y) / h) * 0.5f);
            // Rows above the ridge were skipped, leaving them transparent for the sky behind.
            f.Blend(x, y, rock, cover);
        }
    }
}

// Draws three dune bands back to front, so each nearer band covers the lower part of the one
// behind, then cacti on top.
void DrawDunes(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    struct Band
    {
        float base, amp, freq;
        uint32_t seed;
        Color sand, crest, shade;
    };
    // Nearer bands sit lower (base 0.35, 0.55, 0.75 of the height) and use higher frequencies, so
    // their dunes are narrower.
    const Band bands[] = {
        {0.35f, 0.12f, 0.0035f, 51u, Rgb(0x4a3254), Rgb(0x8a6a9a), Rgb(0x2e2040)},
        {0.55f, 0.12f, 0.005f, 52u, Rgb(0x3a2444), Rgb(0x7a5688), Rgb(0x231630)},
        {0.75f, 0.1f, 0.007f, 53u, Rgb(0x2a1a34), Rgb(0x664478), Rgb(0x160e22)},
    };
    for (const Band &b : bands)
    {
        // Crest height in pixels from the top: the band's base minus a sine swell plus noise.
        auto top = [&](float x) {
            float n = Fbm(x * b.freq, 0.5f, b.seed, 3);
            return h * (b.base - b.amp * (std::sin(x * b.freq * 2.0f * kPi * 0.7f) * 0.5f + n));
        };
        for (int x = 0; x < w; ++x)
        {
            float t = top(x + 0.5f);
            // Crest difference over 4 pixels; negative means the surface rises to the right.
            float slope = top(x + 2.5f) - top(x - 1.5f);
            // Starts one row above the crest to catch its partly covered pixel.
            for (int y = static_cast<int>(t) - 1; y < h; ++y)
            {
                float cover = Clamp01(y + 1.0f - t);
                if (cover <= 0.0f)
                    continue;
                float below = (y - t) / (h * 0.25f);
                // Faces turned to the moon are lit, the lee sides fall into shade.
                float light = Clamp01(-slope * 0.5f + 0.5f);
                Color c = Mix(b.shade, b.sand, light);
                // The crest colour only appears within 0.12 of the quarter-height band below the
                // crest, weighted by light.
                c = Mix(c, b.crest, (1.0f - SmoothStep(0.0f, 0.12f, below)) * light);
                // Wind ripples in the sand.
                float ripple = std::sin(x * 0.35f + y * 0.9f + 4.0f * Fbm(x * 0.02f, y * 0.05f, b.seed + 7u, 2));
                // Ripples vary brightness by 5 percent at the crest and 2.5 percent a quarter
                // height down.
                c = Scale(c, 1.0f + 0.05f * ripple * (1.0f - below * 0.5f));
                f.Blend(x, y, c, cover);
            }
        }
    }
    // Cacti on the front dune.
    for (int i = 0; i < 9; ++i)
    {
        // 225 pixels apart plus up to 120 of jitter, so the ninth cactus sits at most at x = 2000.
        float x = 80.0f + i * 225.0f + Hash01(i, 0, 57u) * 120.0f;
        // Feet between 0.82 and 0.92 of the height, on the front band.
        float base = h * 0.82f + Hash01(i, 1, 57u) * h * 0.1f;
        float tall = 38.0f + Hash01(i, 2, 57u) * 34.0f;
        Color c = Rgb(0x120a1c);
        f.FillCapsule(x, base, x, base - tall, 4.5f, c);
        // The left arm leaves the trunk 45 to 65 percent of the way up, goes 11 pixels out and 14
        // up.
        float armY = base - tall * (0.45f + 0.2f * Hash01(i, 3, 57u));
        f.FillCapsule(x, armY, x - 11.0f, armY, 3.2f, c);
        f.FillCapsule(x - 11.0f, armY, x - 11.0f, armY - 14.0f, 3.2f, c);
        // A second, right-hand arm only when this hash passes 0.4.
        if (Hash01(i, 4, 57u) > 0.4f)
        {
            f.FillCapsule(x, armY + 8.0f, x + 10.0f, armY + 8.0f, 3.0f, c);
            f.FillCapsule(x + 10.0f, armY + 8.0f, x + 10.0f, armY - 4.0f, 3.0f, c);
        }
    }
}

void DrawWanderer(Canvas &f, int index, int count)
{
    // One stride per strip; with 8 frames each step is a quarter pi.
    const float p = 2.0f * kPi * index / count;
    // |sin| peaks twice per stride, one bob per step.
    const float bob = 1.5f * std::fabs(std::sin(p));
    const float hipX = 30.0f, hipY = 40.0f - bob;
    const float thigh = 10.5f, shin = 10.5f;
    // Legs a half cycle apart; the knee bends while the foot swings forward.
    auto leg = [&](float q, Color c) {
        float a = 0.55f * std::sin(q);
        // At cos q = 1 the knee bends 0.9 radians; from cos q = -0.25 downward it is straight.
        float knee = 0.9f * Clamp01(std::cos(q) * 0.8f + 0.2f);
        float kx = hipX + thigh * std::sin(a), ky = hipY + thigh * std::cos(a);
        float b = a - knee;
        float fx = kx + shin * std::sin(b), fy = ky + shin * std::cos(b);
        f.FillCapsule(hipX, hipY, kx, ky, 2.6f, c);
        f.FillCapsule(kx, ky, fx, fy, 2.3f, c);
        // The foot points to +x, so the figure faces right.
        f.FillCapsule(fx - 0.5f, fy + 0.5f, fx + 3.5f, fy + 0.5f, 1.8f, Scale(c, 0.7f));
    };
    auto arm = [&](float q, Color c, bool lantern) {
        float sx = hipX + 2.0f, sy = hipY - 15.0f;
        float a = -0.5f * std::sin(q);
        float ex = sx + 7.5f * std::sin(a), ey = sy + 7.5f * std::cos(a);
        float hx = ex + 7.0f * std::sin(a + 0.5f), hy = ey + 7.0f * std::cos(a + 0.5f);
        f.FillCapsule(sx, sy, ex, ey, 2.2f, c);
        f.FillCapsule(ex, ey, hx, hy, 2.0f, c);
        if (lantern)
        {
            f.Glow(hx + 1.0f, hy + 6.0f, 14.0f, Rgb(0xffb050), 0.5f);
            f.FillCapsule(hx, hy, hx + 1.0f, hy + 3.0f, 0.6f, Rgb(0x2a2030));
            f.FillRect(hx - 1.5f, hy + 3.0f, hx + 3.5f, hy + 9.0f, Rgb(0x3a2a20), 1.0f);
            f.FillRect(hx - 0.5f, hy + 4.0f, hx + 2.5f, hy + 8.0f, Rgb(0xffd27a), 0.5f);
        }
    };
    const Color farLimb = Rgb(0x2a2244), nearLimb = Rgb(0x443a66);
    // Drawing order is back to front: far leg and arm, scarf, cloak, near leg, pack, head, then
    // the near arm.
    leg(p + kPi, farLimb);
    arm(p, Rgb(0x3a2c58), false);
    // Scarf tail trailing in the wind behind the head.
    for (int i = 0; i < 6; ++i)
    {
        float t = i / 5.0f;
        // Each of the six blobs lags the wave by t * 4, so the tail ripples from the neck outward.
        float sx = hipX - 2.0f - t * 13.0f, sy = hipY - 19.0f + t * 3.0f + 2.0f * std::sin(p * 2.0f - t * 4.0f);
        f.FillCircle(sx, sy, 2.2f - t * 0.9f, Rgb(0xd84a4a));
    }
    // The cloak: a flared shape from the shoulders to below the hips, its hem swinging.
    float hem = 2.0f * std::sin(p * 2.0f);
    f.FillPolygon({{hipX - 4.0f, hipY - 19.0f},
                   {hipX + 5.0f, hipY - 19.0f},
                   {hipX + 8.0f + hem * 0.3f, hipY + 3.0f},
                   {hipX - 9.0f + hem, hipY + 5.0f}},
                  Rgb(0x5b3a7e));
    // A darker fold along the back edge of the cloak, following the same hem.
    f.FillPolygon({{hipX - 4.0f, hipY - 19.0f}, {hipX - 1.0f, hipY - 19.0f}, {hipX - 9.0f + hem, hipY + 5.0f}},
                  Rgb(0x40285e));
    leg(p, nearLimb);
    // Head in a hood, with a pack on the back.
    f.FillRect(hipX - 10.0f, hipY - 18.0f, hipX - 3.0f, hipY - 6.0f, Rgb(0x6a4a30), 2.0f);
    f.FillRect(hipX - 10.0f, hipY - 16.0f, hipX - 3.0f, hipY - 14.0f, Rgb(0x8a6a40));
    f.FillCircle(hipX + 2.5f, hipY - 23.0f, 5.5f, Rgb(0x5b3a7e));
    f.FillCircle(hipX + 4.2f, hipY - 22.5f, 3.2f, Rgb(0xe0b088));
    f.FillCircle(hipX + 5.6f, hipY - 23.2f, 0.8f, Rgb(0x2a1a20));
    f.FillRect(hipX - 2.0f, hipY - 20.0f, hipX + 6.0f, hipY - 17.0f, Rgb(0xd84a4a), 1.0f);
    // The near arm carries the lantern; its glow is drawn before the lantern body so the body sits
    // on top.
    arm(p + kPi, nearLimb, true);
}

void DrawCampfire(Canvas &f, int index, int count)
{
    const float cx = 32.0f, base = 54.0f;
    const float t = static_cast<float>(index) / count;
    // Pulses twice per loop.
    f.Glow(cx, base - 8.0f, 32.0f, Rgb(0xff8a3a), 0.35f + 0.06f * std::sin(2.0f * kPi * t * 2.0f));
    f.FillEllipse(cx, base + 3.0f, 24.0f, 5.0f, Rgb(0x2a1a14, 0.6f));
    // Stones round the pit, lit from the fire side.
    for (int i = 0; i < 7; ++i)
    {
        // Angles from 0.05 to 0.95 pi give positive sines, so the stones ring the front half of
        // the pit.
        float a = kPi * (0.05f + 0.9f * i / 6.0f);
        float sx = cx + 20.0f * std::cos(a), sy = base + 3.0f + 3.0f * std::sin(a);
        f.FillEllipse(sx, sy, 4.2f, 2.8f, Rgb(0x4a4050));
        f.FillEllipse(sx, sy - 1.0f, 3.0f, 1.4f, Rgb(0x8a6a60));
    }
    f.FillCapsule(cx - 12.0f, base + 1.0f, cx + 10.0f, base - 4.0f, 2.8f, Rgb(0x5a3420));
    f.FillCapsule(cx + 12.0f, base + 1.0f, cx - 10.0f, base - 4.0f, 2.8f, Rgb(0x6a3c24));
    f.FillCapsule(cx - 8.0f, base - 4.5f, cx + 6.0f, base - 7.0f, 1.0f, Rgb(0xff7a2a, 0.8f));
    // Three nested tongues of flame, each lick shifted by the frame's phase.
    struct Tongue
    {
        float height, width;
        Color colour;
    };
    const Tongue tongues[] = {
        {34.0f, 11.0f, Rgb(0xd8401a)}, {26.0f, 8.0f, Rgb(0xff9a2a)}, {16.0f, 5.0f, Rgb(0xffeaa0)}};
    for (int k = 0; k < 3; ++k)
    {
        const Tongue &g = tongues[k];
        // Hashed on the frame number, so heights jump between frames rather than moving smoothly.
        float hgt = g.height * (0.85f + 0.3f * Hash01(index, k, 61u));
        for (int lick = -1; lick <= 1; ++lick)
        {
            // Side licks are 0.6 to 0.8 of the centre height.
            float lh = hgt * (lick == 0 ? 1.0f : 0.6f + 0.2f * Hash01(index, lick + 5, 62u));
            float lx = cx + lick * g.width * 0.8f;
            float ph = 2.0f * kPi * t + lick * 1.7f + k;
            // The distance is negative inside the flame and is clipped below the base and above
            // the tip.
            f.Fill(
                lx - 16.0f, base - lh - 2.0f, lx + 16.0f, base + 2.0f,
                [&](float x, float y) {
                    float u = Clamp01((base - y) / lh);
                    // The midline sways more towards the tip, since the sine is scaled by u.
                    float mid = lx + 3.0f * std::sin(u * 4.0f + ph) * u;
                    // sqrt(1 - u) closes the tip; the sine factor is 0.98 at the base, 1 at u =
                    // 0.04, and 0.5 from u = 0.24 up.
                    float half = g.width * (lick == 0 ? 1.0f : 0.6f) * std::sqrt(1.0f - u) *
                                 (0.5f + 0.5f * std::sin(kPi * std::min(1.0f, u * 2.5f + 0.4f)));
                    float d = std::fabs(x - mid) - half;
                    if (y > base)
                        d = std::max(d, y - base);
                    if (y < base - lh)
                        d = std::max(d, base - lh - y);
                    return d;
                },
                [&](float, float y) {
                    float u = Clamp01((base - y) / lh);
                    // Alpha falls from 1 at the base to 0.5 at the tip.
                    return WithAlpha(g.colour, 1.0f - 0.5f * u * u);
                });
        }
    }
    // Embers rising from the fire, a little higher every frame.
    for (int i = 0; i < 5; ++i)
    {
        // fmod wraps each ember's rise back to 0, so embers loop with the strip.
        float rise = std::fmod(Hash01(i, 0, 63u) + t, 1.0f);
        float ex = cx + (Hash01(i, 1, 63u) - 0.5f) * 18.0f + 3.0f * std::sin(rise * 9.0f + i);
        // From 12 to 52 pixels above the base as rise goes 0 to 1.
        float ey = base - 12.0f - rise * 40.0f;
        f.AddLight(static_cast<int>(ex), static_cast<int>(ey), Rgb(0xffc060), 1.0f - rise);
    }
}

} // namespace artgen
