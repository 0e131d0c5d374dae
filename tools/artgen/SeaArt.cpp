// The finale under the sea: deep water, light shafts, reefs, kelp, fish and jellyfish.
#include <cmath>

#include "Art.h"
#include "Noise.h"

namespace artgen
{

namespace
{

constexpr float kPi = 3.14159265f;

// A branching coral: each branch splits in two, thinner, until depth runs out.
void Coral(Canvas &f, float x, float y, float angle, float length, float width, int depth, uint32_t seed,
           const Color &c)
{
    // Angle 0 points straight up and positive angles lean right: with y growing downward, angle 0
    // gives ex = x and ey = y - length.
    float ex = x + length * std::sin(angle), ey = y - length * std::cos(angle);
    f.FillCapsule(x, y, ex, ey, width, c);
    if (depth == 0)
    {
        // Only the tips get a disc, 1.3 times the width and mixed toward white.
        f.FillCircle(ex, ey, width * 1.3f, Mix(c, Rgb(0xffffff), 0.3f));
        return;
    }
    // The spread is 0.35..0.65 rad, computed once per branch point from depth and the truncated x.
    // A call with depth d draws 2^(d+1) - 1 capsules, so depth 4 gives 31 segments and 16 tips,
    // each level 0.72 times as long and 0.75 times as wide.
    float spread = 0.35f + 0.3f * Hash01(depth, static_cast<int>(x), seed);
    Coral(f, ex, ey, angle - spread, length * 0.72f, width * 0.75f, depth - 1, seed + 1u, c);
    Coral(f, ex, ey, angle + spread, length * 0.72f, width * 0.75f, depth - 1, seed + 2u, c);
}

// Rocky ridge top in pixels from the top of the strip.
float ReefTop(float x, float height, float base, float amp, uint32_t seed)
{
    // Fbm is in 0..1, so the ridge lies between height*(base - amp) and height*base; with 0.75 and
    // 0.6 that is 15% to 75% down the strip. Sampling at y = 0 makes it a 1D curve, so later calls
    // with the same arguments land exactly on the drawn ridge.
    return height * (base - amp * Fbm(x * 0.006f, 0.0f, seed, 4));
}

} // namespace

void DrawSeaBackdrop(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    f.VerticalGradient({{0.0f, Rgb(0x2aa8c0)}, {0.25f, Rgb(0x137098)}, {0.6f, Rgb(0x0a3668)}, {1.0f, Rgb(0x061634)}});
    for (int y = 0; y < h; ++y)
    {
        // depth runs from 0 at the top row to just under 1 at the bottom.
        float depth = static_cast<float>(y) / h;
        for (int x = 0; x < w; ++x)
        {
            // Caustic network near the surface: thin bright lines where warped noise crosses 0.5.
            float warp = Fbm(x * 0.01f, y * 0.02f, 121u, 3);
            float n = ValueNoise(x * 0.03f + warp * 3.0f, y * 0.06f + warp * 2.0f, 122u);
            // line is 1 where n is exactly 0.5 and falls to 0 once |n - 0.5| reaches 0.06, giving
            // thin bright contours.
            float line = 1.0f - SmoothStep(0.0f, 0.06f, std::fabs(n - 0.5f));
            // Caustics are fully gone by 30% of the depth.
            f.AddLight(x, y, Rgb(0xbff8ff), line * 0.22f * (1.0f - SmoothStep(0.0f, 0.3f, depth)));
            // Drifting haze in the deep.
            float haze = Fbm(x * 0.005f, y * 0.01f, 123u, 4);
            // Haze starts where the noise exceeds 0.45 and reaches its full 0.08 at 0.8.
            f.AddLight(x, y, Rgb(0x3a8ab0), SmoothStep(0.45f, 0.8f, haze) * 0.08f);
        }
    }
    // Marine snow.
    for (int i = 0; i < 500; ++i)
    {
        // Coordinates and brightness come from separate hash channels (0, 1, 2) of the same index,
        // so each flake is fixed from run to run; Hash01 stays below 1, so x < w and y < h.
        int x = static_cast<int>(Hash01(i, 0, 124u) * w), y = static_cast<int>(Hash01(i, 1, 124u) * h);
        f.AddLight(x, y, Rgb(0xd0f4ff), 0.1f + 0.3f * Hash01(i, 2, 124u));
    }
}

void DrawLightRays(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    for (int y = 0; y < h; ++y)
    {
        float depth = static_cast<float>(y) / h;
        for (int x = 0; x < w; ++x)
        {
            // Shafts slant from the upper left; their density comes from 1D noise along the slant.
            float u = x - y * 0.45f;
            // Cubing the noise and scaling by 2.2 leaves most of the area dark: 0.5 becomes 0.275,
            // while 0.8 becomes about 1.13 and is clamped to 1 below.
            float shafts = std::pow(Fbm(u * 0.012f, 0.0f, 131u, 3), 3.0f) * 2.2f;
            float fine = 0.7f + 0.3f * ValueNoise(u * 0.08f, 0.0f, 132u);
            // Shafts fade with depth as (1 - depth)^1.6; halfway down they keep about a third of
            // their strength.
            float v = Clamp01(shafts * fine) * std::pow(1.0f - depth, 1.6f);
            // Pixels that would barely change are skipped.
            if (v > 0.004f)
                f.Blend(x, y, Rgb(0xc8fbff), v * 0.55f);
        }
    }
}

void DrawReefFar(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    const Color rock = Rgb(0x0f4266);
    for (int x = 0; x < w; ++x)
    {
        float top = ReefTop(x + 0.5f, static_cast<float>(h), 0.75f, 0.6f, 141u);
        // Starting one row above the ridge lets the partly covered top pixel be blended.
        for (int y = static_cast<int>(top) - 1; y < h; ++y)
        {
            // cover is the share of the pixel below the ridge: with top = 100.3, row 100 gets 0.7
            // and row 99 gets 0.
            float cover = Clamp01(y + 1.0f - top);
            // The rock darkens from the ridge line down to the bottom of the strip.
            f.Blend(x, y, Mix(rock, Rgb(0x0a2e52), SmoothStep(top, static_cast<float>(h), static_cast<float>(y))),
                    cover);
        }
    }
    // Fan corals and sponges in the same hazy blue.
    for (int i = 0; i < 22; ++i)
    {
        // Items sit 95 px apart with up to 40 px of jitter.
        float x = 40.0f + i * 95.0f + Hash01(i, 0, 142u) * 40.0f;
        // Same seed and shape as the ridge above, so each item stands 6 px below the rock surface
        // at its x.
        float y = ReefTop(x, static_cast<float>(h), 0.75f, 0.6f, 141u) + 6.0f;
        // About 60% become corals; the rest are rectangles 30 to 50 px tall.
        if (Hash01(i, 1, 142u) < 0.6f)
            Coral(f, x, y, (Hash01(i, 2, 142u) - 0.5f) * 0.4f, 22.0f + 14.0f * Hash01(i, 3, 142u), 2.6f, 4, 143u + i,
                  Rgb(0x175478));
        else
            f.FillRect(x, y - 30.0f - 20.0f * Hash01(i, 4, 142u), x + 10.0f, y + 4.0f, Rgb(0x165078), 4.0f);
    }
}

void DrawReefNear(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    for (int x = 0; x < w; ++x)
    {
        float top = ReefTop(x + 0.5f, static_cast<float>(h), 0.8f, 0.5f, 151u);
        // slope compares the ridge 3 px to each side; it is positive where the ridge drops further
        // down the strip to the right.
        float slope = ReefTop(x + 3.5f, static_cast<float>(h), 0.8f, 0.5f, 151u) -
                      ReefTop(x - 2.5f, static_cast<float>(h), 0.8f, 0.5f, 151u);
        for (int y = static_cast<int>(top) - 1; y < h; ++y)
        {
            float cover = Clamp01(y + 1.0f - top);
            // below is 0 at the ridge and 1 forty pixels down, where the rock reaches its darkest
            // colour.
            float below = (y - top) / 40.0f;
            Color c = Mix(Rgb(0x0c2a44), Rgb(0x06182c), Clamp01(below));
            // Light from above catches the top of the rock.
            c = Mix(c, Rgb(0x2a7a9a), (1.0f - SmoothStep(0.0f, 0.25f, below)) * Clamp01(0.6f - slope * 0.2f));
            // Pits appear where the noise is above 0.6 and darken the rock by up to 35%.
            float pits = SmoothStep(0.6f, 0.75f, Fbm(x * 0.08f, y * 0.08f, 152u, 3));
            c = Scale(c, 1.0f - 0.35f * pits);
            f.Blend(x, y, c, cover);
        }
    }
    const Color corals[] = {Rgb(0xff7a6a), Rgb(0xf0a040), Rgb(0xd060c0), Rgb(0x60e0c0)};
    for (int i = 0; i < 34; ++i)
    {
        float x = 20.0f + i * 60.0f + Hash01(i, 0, 153u) * 30.0f;
        float y = ReefTop(x, static_cast<float>(h), 0.8f, 0.5f, 151u) + 5.0f;
        float kind = Hash01(i, 1, 153u);
        // Hash01 is below 1, so the index is 0..3.
        const Color &c = corals[static_cast<int>(Hash01(i, 2, 153u) * 4) % 4];
        // Thresholds split the items into roughly 40% branching coral, 25% brain coral, 20%
        // anemones and 15% sea grass.
        if (kind < 0.4f)
        {
            Coral(f, x, y, (Hash01(i, 3, 153u) - 0.5f) * 0.5f, 14.0f + 8.0f * Hash01(i, 4, 153u), 2.2f, 3, 154u + i, c);
        }
        else if (kind < 0.65f)
        {
            // A brain coral dome with grooves.
            float r = 10.0f + 6.0f * Hash01(i, 5, 153u);
            f.FillEllipse(x, y, r, r * 0.7f, Scale(c, 0.8f));
            // Each groove ring is 2.5 px smaller, 2 px higher and a little lighter than the one
            // below it.
            for (int g = 1; g < 4; ++g)
                f.FillEllipse(x, y - g * 2.0f, r - g * 2.5f, (r - g * 2.5f) * 0.6f, Scale(c, 0.8f + g * 0.08f));
        }
        else if (kind < 0.85f)
        {
            // An anemone: tentacles fanning out from a short stem.
            f.FillRect(x - 4.0f, y - 6.0f, x + 4.0f, y + 3.0f, Scale(c, 0.6f), 2.0f);
            for (int t = 0; t < 9; ++t)
            {
                // Nine tentacles fan from -1.1 to 1.1 rad in steps of 0.275.
                float a = -1.1f + 2.2f * t / 8.0f;
                f.FillCapsule(x, y - 6.0f, x + 14.0f * std::sin(a), y - 6.0f - 12.0f * std::cos(a), 1.3f, c);
            }
        }
        else
        {
            // Sea grass.
            for (int t = 0; t < 5; ++t)
            {
                // Five blades 3 px apart, each leaning by its own fixed sine offset.
                float bx = x + t * 3.0f;
                f.FillCapsule(bx, y, bx + 5.0f * std::sin(t * 1.3f), y - 22.0f - 8.0f * Hash01(i, t, 155u), 1.0f,
                              Rgb(0x3aa060));
            }
        }
    }
}

void DrawKelp(Canvas &f, int index, int count)
{
    const float h = static_cast<float>(f.Height());
    // p goes once around the full cycle over count frames, so the last frame leads smoothly back
    // into the first; count must not be zero.
    const float p = 2.0f * kPi * index / count;
    for (int stalk = 0; stalk < 2; ++stalk)
    {
        float baseX = stalk == 0 ? 24.0f : 42.0f;
        float tall = stalk == 0 ? h - 8.0f : h * 0.7f;
        // A 1.9 rad offset keeps the two stalks from swaying in step.
        float phase = p + stalk * 1.9f;
        // The sway grows towards the free end of the stalk.
        auto xAt = [&](float y) {
            // up is 0 at the bottom and 1 at the tip of this stalk.
            float up = (h - y) / tall;
            // Scaling by up² keeps the root fixed; at the tip the stalk swings up to 9 px either
            // way.
            return baseX + 9.0f * std::sin(phase + up * 2.4f) * up * up;
        };
        Color stem = stalk == 0 ? Rgb(0x2f7a40) : Rgb(0x276a3a);
        // The stem is a chain of 3 px capsules that follows the swaying centre line.
        for (float y = h; y > h - tall; y -= 3.0f)
            f.FillCapsule(xAt(y), y, xAt(y - 3.0f), y - 3.0f, 1.6f, stem);
        int leaf = 0;
        // Leaves start 14 px above the bottom, repeat every 13 px on alternating sides and stop 6
        // px short of the tip.
        for (float y = h - 14.0f; y > h - tall + 6.0f; y -= 13.0f, ++leaf)
        {
            float side = leaf % 2 == 0 ? 1.0f : -1.0f;
            float x = xAt(y);
            float droop = 4.0f * std::sin(phase + y * 0.05f);
            // Leaves lighten the higher they sit.
            Color c = Mix(Rgb(0x3a9a48), Rgb(0x8ad05a), (h - y) / h);
            // A blade: widest a third of the way out, pointed at the tip, with a light midrib.
            float tx = x + side * 15.0f, ty = y - 7.0f + droop;
            float mx = x + side * 6.0f, my = y - 2.5f + droop * 0.4f;
            // Points in order: base bottom, widest lower edge, tip, widest upper edge, base top.
            f.FillPolygon({{x, y + 1.0f}, {mx, my + 3.5f}, {tx, ty}, {mx, my - 3.5f}, {x, y - 1.5f}}, c);
            f.FillCapsule(x + side * 1.0f, y, tx - side * 3.0f, ty + 0.5f, 0.5f, Mix(c, Rgb(0xd0ff90), 0.5f));
        }
    }
}

void DrawFishSchool(Canvas &f, int index, int count)
{
    const float p = 2.0f * kPi * index / count;
    // A loose arrow-head formation, each fish bobbing on its own phase.
    const float place[7][2] = {{104, 30}, {84, 18}, {84, 42}, {62, 10}, {64, 32}, {60, 54}, {38, 24}};
    for (int i = 0; i < 7; ++i)
    {
        // Each fish keeps a fixed horizontal jitter of -6..0 px from its slot.
        float x = place[i][0] - 6.0f + 6.0f * Hash01(i, 0, 161u), y = place[i][1];
        // Each fish bobs 2 px with its own phase offset i.
        y += 2.0f * std::sin(p + i);
        // The tail wags twice per animation cycle.
        float tail = 3.0f * std::sin(p * 2.0f + i * 1.3f);
        Color body = Mix(Rgb(0xffb84a), Rgb(0xff7a5a), Hash01(i, 2, 161u));
        // Tail triangle behind the body, drawn first in a darker shade so the body covers its
        // root.
        f.FillPolygon({{x - 8.0f, y}, {x - 14.0f, y - 4.0f + tail}, {x - 13.0f, y + 4.0f + tail}}, Scale(body, 0.85f));
        f.FillEllipse(x, y, 8.0f, 3.6f, body);
        f.FillEllipse(x + 1.0f, y + 1.2f, 6.0f, 1.6f, Rgb(0xfff0c0));
        f.FillCircle(x + 5.0f, y - 0.8f, 1.0f, Rgb(0x101020));
    }
}

void DrawJellyfish(Canvas &f, int index, int count)
{
    const float p = 2.0f * kPi * index / count;
    // Frame 0 has pulse 1 (relaxed) and the middle frame pulse 0 (contracted).
    const float pulse = 0.5f + 0.5f * std::cos(p); // 1 relaxed, 0 contracted
    const float cx = 32.0f, top = 10.0f + 3.0f * (1.0f - pulse);
    // Contracting moves the bell 3 px down and makes it narrower (rx 20 → 15) and taller (ry 13 →
    // 16).
    const float rx = 15.0f + 5.0f * pulse, ry = 16.0f - 3.0f * pulse;
    const float rim = top + ry;
    // Tentacles first, trailing in waves that travel down.
    for (int t = 0; t < 6; ++t)
    {
        // Six tentacles, evenly spaced across 1.6 times the half-width and centred on cx.
        float ox = cx - rx * 0.8f + t * (rx * 1.6f / 5.0f);
        float px = ox, py = rim;
        for (int s = 1; s <= 18; ++s)
        {
            // Segments are 3.5 px apart when relaxed and up to 15% shorter when contracted.
            float y = rim + s * 3.5f * (0.85f + 0.15f * pulse);
            // The phase -p makes the waves travel down as frames advance; the amplitude grows
            // toward the free end.
            float x = ox + (1.0f + s * 0.35f) * std::sin(s * 0.45f - p + t * 1.1f);
            // Alpha fades from 0.72 at the first segment to 0.21 at the last.
            f.FillCapsule(px, py, x, y, 0.7f, Rgb(0xffb0e8, 0.75f - s * 0.03f));
            px = x, py = y;
        }
    }
    // Two frilled oral arms in the middle.
    for (int a = -1; a <= 1; a += 2)
    {
        float px = cx + a * 3.0f, py = rim;
        for (int s = 1; s <= 10; ++s)
        {
            float y = rim + s * 3.0f, x = cx + a * 3.0f + 2.0f * std::sin(s * 0.7f - p + a);
            f.FillCapsule(px, py, x, y, 2.0f - s * 0.12f, Rgb(0xff80d0, 0.8f));
            px = x, py = y;
        }
    }
    // The glow is drawn after the tentacles and arms but before the bell, so the bell stays crisp
    // on top.
    f.Glow(cx, top + ry * 0.7f, rx * 2.0f, Rgb(0xff8ae0), 0.35f);
    // The bell: a dome with a scalloped rim, clearer towards the edge.
    f.Fill(
        cx - rx, top, cx + rx, rim + 3.0f,
        [&](float x, float y) {
            float dome = DistEllipse(x, y, cx, rim, rx, ry);
            float scallop = rim + 1.5f * std::cos((x - cx) / rx * kPi * 3.5f);
            // The larger of two signed distances keeps only the part of the dome above the wavy
            // rim line, which makes 3.5 waves across the bell.
            return std::max(dome, y - scallop);
        },
        [&](float x, float y) {
            float k = std::hypot((x - cx) / rx, (y - rim) / ry);
            Color c = Mix(Rgb(0xffd0f4), Rgb(0xff6ad0), SmoothStep(0.2f, 1.0f, k));
            // Alpha stays 0.55 in the middle and rises to 0.9 at the edge.
            return WithAlpha(c, 0.55f + 0.35f * SmoothStep(0.7f, 1.0f, k));
        });
    // Inner glowing organs.
    for (int i = 0; i < 4; ++i)
    {
        // The four organs sit at 0.2π to 0.8π, an arc above the rim.
        float a = kPi * (0.2f + 0.6f * i / 3.0f);
        f.FillCircle(cx - std::cos(a) * rx * 0.45f, rim - std::sin(a) * ry * 0.45f, 2.2f, Rgb(0xfff0ff, 0.8f));
    }
    f.FillEllipse(cx - rx * 0.35f, top + ry * 0.35f, rx * 0.25f, ry * 0.15f, Rgb(0xffffff, 0.6f));
}

} // namespace artgen
