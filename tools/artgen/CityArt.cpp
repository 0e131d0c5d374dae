// The neon city at dusk: sky with a setting sun, two skylines, a flickering facade,
// a neon sign, the street and a dancing robot.
#include <cmath>

#include "Art.h"
#include "BlockFont.h"
#include "Noise.h"

namespace artgen
{

namespace
{

// Used to turn frame indices into angles for the looping idle animation.
constexpr float kPi = 3.14159265f;

// Lays buildings side by side along the strip; each gets a width, a height and a seed.
template <class Paint>
void Skyline(Canvas &f, uint32_t seed, float minW, float maxW, float minH, float maxH, Paint paint)
{
    // Starting left of the edge hides the first building's left side; the loop stops once the next
    // building would start past the right edge.
    float x = -10.0f;
    int i = 0;
    while (x < f.Width())
    {
        // Each building reads hash channels 0, 1 and 2 under its own index, so the layout depends
        // only on the seed and the building's place in the row.
        float w = minW + Hash01(i, 0, seed) * (maxW - minW);
        // The power of 1.5 favours low buildings: a hash of 0.5 becomes 0.354, which with heights
        // 70..250 gives about 134 pixels.
        float hgt = minH + std::pow(Hash01(i, 1, seed), 1.5f) * (maxH - minH);
        // paint receives the index, the left edge, the width and the roof's y, which is the canvas
        // height minus the building height.
        paint(i, x, w, f.Height() - hgt);
        // About three buildings in ten leave a 4-pixel gap before the next one.
        x += w + (Hash01(i, 2, seed) < 0.3f ? 4.0f : 0.0f);
        ++i;
    }
}

// Body of one robot pose, all angles in radians from straight down.
struct RobotPose
{
    float lift = 0;                      // whole body up (pixels)
    float crouch = 0;                    // hips down (pixels), legs bent
    float tilt = 0;                      // head offset sideways (pixels)
    float armL = 0.2f, armR = -0.2f;     // upper arm swing
    float elbowL = 0.3f, elbowR = -0.3f; // forearm relative to upper arm
    float antenna = 1;                   // antenna light strength
    // Eyes drawn as a flat line; it wins over happy when both are set.
    bool blink = false;
    // Eyes drawn as two strokes meeting at a peak.
    bool happy = false;
};

// One shape of the robot: a, b, c and d are the two ends of a capsule or the corners of a box, and
// a, b the centre of a circle; r is the radius, or a box's corner radius.
struct Part
{
    enum Kind
    {
        kCapsule,
        kBox,
        kCircle
    } kind;
    float a, b, c, d, r;
    Color fill;
};

void DrawParts(Canvas &f, const std::vector<Part> &parts)
{
    // Every shape first as a dark silhouette one pixel larger, then the fills: an outline for all.
    const Color outline = Rgb(0x1a1030);
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const Part &p : parts)
        {
            // In the outline pass every shape grows by 1.4 pixels, so a dark rim shows around the
            // union of all the fills.
            float grow = pass == 0 ? 1.4f : 0.0f;
            Color c = pass == 0 ? outline : p.fill;
            switch (p.kind)
            {
            case Part::kCapsule:
                f.FillCapsule(p.a, p.b, p.c, p.d, p.r + grow, c);
                break;
            case Part::kBox:
                // A box grows on every side and its corner radius grows with it, keeping its curve
                // concentric.
                f.FillRect(p.a - grow, p.b - grow, p.c + grow, p.d + grow, c, p.r + grow);
                break;
            case Part::kCircle:
                f.FillCircle(p.a, p.b, p.r + grow, c);
                break;
            }
        }
    }
}

void DrawRobot(Canvas &f, const RobotPose &pose)
{
    // All coordinates are fixed pixels: the body is centred on x 48 with the soles near y 90.
    const float cx = 48.0f, ground = 90.0f;
    // Crouch lowers the hips and lift raises them: crouch 7 puts them at 73, lift 12 at 54.
    const float hipY = 66.0f + pose.crouch - pose.lift;
    // The torso top sits 24 pixels above the hips, so the whole upper body follows crouch and
    // lift.
    const float body = hipY - 24.0f;
    const Color metal = Rgb(0xc9d2ec), dark = Rgb(0x8a94b8), joint = Rgb(0x5a6088);
    std::vector<Part> parts;
    // Legs: knees push out as the hips come down.
    for (int side = -1; side <= 1; side += 2)
    {
        // The feet rise with lift only; crouching bends the legs instead of moving the feet.
        float footX = cx + side * 9.0f, footY = ground - 4.0f - pose.lift;
        // The knees sit halfway down and move 0.9 pixels outward per pixel of crouch.
        float kneeX = cx + side * (8.0f + pose.crouch * 0.9f), kneeY = (hipY + footY) * 0.5f;
        parts.push_back({Part::kCapsule, cx + side * 6.0f, hipY, kneeX, kneeY, 3.2f, dark});
        parts.push_back({Part::kCapsule, kneeX, kneeY, footX, footY, 3.2f, dark});
        parts.push_back({Part::kBox, footX - 6.0f + side * 1.5f, footY - 1.0f, footX + 6.0f + side * 1.5f, footY + 4.0f,
                         1.5f, metal});
    }
    // Arms from the shoulders: upper arm, forearm, round hand.
    auto arm = [&](int side, float upper, float elbow) {
        float sx = cx + side * 14.0f, sy = body + 5.0f;
        // Angles are measured from straight down: sin gives the sideways reach and cos the drop,
        // so an angle of 2.7 has a negative cosine and raises the arm. side mirrors only the
        // sideways part.
        float ex = sx + side * 10.0f * std::sin(upper), ey = sy + 10.0f * std::cos(upper);
        float fa = upper + elbow;
        float hx = ex + side * 9.0f * std::sin(fa), hy = ey + 9.0f * std::cos(fa);
        parts.push_back({Part::kCapsule, sx, sy, ex, ey, 2.8f, dark});
        parts.push_back({Part::kCapsule, ex, ey, hx, hy, 2.6f, dark});
        parts.push_back({Part::kCircle, hx, hy, 0, 0, 3.6f, metal});
        parts.push_back({Part::kCircle, sx, sy, 0, 0, 3.8f, joint});
    };
    arm(-1, pose.armL, pose.elbowL);
    // The right arm's angles are stored negated, so negating them again lets the same formula
    // mirror the left; the defaults 0.2 and −0.2 swing both arms outward by the same amount.
    arm(1, -pose.armR, -pose.elbowR);
    // The torso comes after the arms and shoulder joints, so in both passes it covers the inner
    // half of each shoulder.
    parts.push_back({Part::kBox, cx - 14.0f, body, cx + 14.0f, hipY + 2.0f, 5.0f, metal});
    // Neck, head and antenna.
    float hx = cx + pose.tilt, hy = body - 3.0f;
    parts.push_back({Part::kBox, cx - 3.0f, hy - 2.0f, cx + 3.0f, body + 1.0f, 1.0f, joint});
    parts.push_back({Part::kCapsule, hx + 5.0f, hy - 20.0f, hx + 8.0f, hy - 28.0f, 0.9f, joint});
    // The head is added last, so it covers the top of the neck and the foot of the antenna.
    parts.push_back({Part::kBox, hx - 15.0f, hy - 22.0f, hx + 15.0f, hy, 6.0f, metal});
    // The vector's order is the painting order within each pass.
    DrawParts(f, parts);

    // Shading and lights over the plain fills.
    f.FillRect(cx - 12.0f, body + 2.0f, cx - 8.0f, hipY, Rgb(0xffffff, 0.35f), 2.0f);
    f.FillRect(cx - 7.0f, body + 6.0f, cx + 7.0f, body + 16.0f, Rgb(0x241a3c), 2.0f);
    // The antenna strength also lights the heart on the chest, so both pulse together.
    float heart = pose.antenna;
    f.Glow(cx, body + 11.0f, 9.0f, Rgb(0xff4fa0), 0.5f * heart);
    f.FillCircle(cx - 2.0f, body + 10.0f, 2.2f, Mix(Rgb(0x6a2050), Rgb(0xff6ab8), heart));
    f.FillCircle(cx + 2.0f, body + 10.0f, 2.2f, Mix(Rgb(0x6a2050), Rgb(0xff6ab8), heart));
    // Two circles and a downward triangle make the heart, all in the same colour as the circles.
    f.FillPolygon({{cx - 4.0f, body + 10.8f}, {cx + 4.0f, body + 10.8f}, {cx, body + 15.0f}},
                  Mix(Rgb(0x6a2050), Rgb(0xff6ab8), heart));
    f.FillRect(hx - 12.0f, hy - 17.0f, hx + 12.0f, hy - 5.0f, Rgb(0x171330), 4.0f);
    const Color eye = Rgb(0x6af0ff);
    for (int side = -1; side <= 1; side += 2)
    {
        float ex = hx + side * 5.5f, ey = hy - 11.0f;
        f.Glow(ex, ey, 8.0f, eye, 0.35f);
        // Three eye shapes; blink is tested first, so it wins over happy.
        if (pose.blink)
        {
            f.FillCapsule(ex - 3.0f, ey, ex + 3.0f, ey, 0.8f, eye);
        }
        else if (pose.happy)
        {
            f.FillCapsule(ex - 3.0f, ey + 1.0f, ex, ey - 2.0f, 1.0f, eye);
            f.FillCapsule(ex, ey - 2.0f, ex + 3.0f, ey + 1.0f, 1.0f, eye);
        }
        else
        {
            f.FillRect(ex - 2.5f, ey - 3.5f, ex + 2.5f, ey + 3.5f, eye, 2.0f);
        }
    }
    // A thin white highlight along the top left of the head.
    f.FillRect(hx - 13.0f, hy - 20.0f, hx - 4.0f, hy - 18.5f, Rgb(0xffffff, 0.5f), 0.7f);
    f.Glow(hx + 8.0f, hy - 29.0f, 10.0f, Rgb(0xff4f8a), 0.6f * pose.antenna);
    f.FillCircle(hx + 8.0f, hy - 29.0f, 2.6f, Mix(Rgb(0x7a2040), Rgb(0xff7aa8), pose.antenna));
}

} // namespace

// The sky does not use its frame index, so every frame is the same.
void DrawDuskSky(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    f.VerticalGradient({{0.0f, Rgb(0x140c38)},
                        {0.35f, Rgb(0x3c1e6a)},
                        {0.6f, Rgb(0x9a3a82)},
                        {0.8f, Rgb(0xf06a78)},
                        {1.0f, Rgb(0xffb878)}});
    // Faint first stars high up.
    for (int i = 0; i < 160; ++i)
    {
        // Stars fall in the top 40% of the height, and their light fades to nothing toward that
        // line.
        int x = static_cast<int>(Hash01(i, 0, 71u) * w), y = static_cast<int>(Hash01(i, 1, 71u) * h * 0.4f);
        f.AddLight(x, y, Rgb(0xffe8ff), 0.5f * Hash01(i, 2, 71u) * (1.0f - static_cast<float>(y) / (h * 0.4f)));
    }
    // The sun: warm top, pink bottom, cut by bands that widen towards the horizon.
    const float sx = w * 0.5f, sy = h * 0.8f, sr = h * 0.26f;
    f.Glow(sx, sy, sr * 2.2f, Rgb(0xff7a6a), 0.45f);
    f.Fill(
        sx - sr, sy - sr, sx + sr, sy + sr, [&](float x, float y) { return DistCircle(x, y, sx, sy, sr); },
        [&](float, float y) {
            // t runs from 0 at the top of the disc to 1 at its bottom.
            float t = Clamp01((y - (sy - sr)) / (2.0f * sr));
            float band = 0.0f;
            if (t > 0.45f)
            {
                // Bands cover the lower 55% of the disc, where u runs 0..1 over repeating periods
                // of 0.11. The cut share of each period grows from 15% at u = 0 to 70% at u = 1.
                float u = (t - 0.45f) / 0.55f;
                float period = 0.11f;
                float gap = std::fmod(u, period) / period;
                band = gap < 0.15f + 0.55f * u ? 1.0f : 0.0f;
            }
            Color c = Mix(Rgb(0xfff07a), Rgb(0xff3f8a), SmoothStep(0.0f, 1.0f, t));
            // Band pixels get alpha 0, which Blend skips, so the sky shows through the gaps.
            return WithAlpha(c, 1.0f - band);
        });
    // Long streaks of cloud across the sun and the sky.
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // x is scaled far less than y, which stretches the noise into long horizontal streaks.
            float n = Fbm(x * 0.004f, y * 0.03f, 73u, 5);
            // Clouds appear only where the noise is above about 0.55, fading in between 15% and
            // 45% of the height and out between 75% and 90%.
            float v = SmoothStep(0.55f, 0.75f, n) * SmoothStep(0.15f, 0.45f, static_cast<float>(y) / h) *
                      (1.0f - SmoothStep(0.75f, 0.9f, static_cast<float>(y) / h));
            if (v <= 0.0f)
                continue;
            // Cloud colour runs from purple high up to pink lower down.
            Color cloud = Mix(Rgb(0x5a2a7a), Rgb(0xff8aa0), Clamp01(static_cast<float>(y) / h * 1.3f - 0.2f));
            f.Blend(x, y, cloud, v * 0.8f);
        }
    }
}

void DrawSkylineFar(Canvas &f, int, int)
{
    const float h = static_cast<float>(f.Height());
    // Far buildings: 36 to 96 pixels wide and 70 to 250 tall, darker at the roof and lighter
    // toward the bottom.
    Skyline(f, 81u, 36.0f, 96.0f, 70.0f, 250.0f, [&](int i, float x, float w, float top) {
        auto paint = [&](float, float y) { return Mix(Rgb(0x3c2266), Rgb(0x7a3a86), SmoothStep(top, h, y)); };
        // The box reaches 4 pixels below the canvas so its bottom edge gets no anti-aliased fade.
        f.Fill(
            x, top, x + w, h, [&](float px, float py) { return DistBox(px, py, x, top, x + w, h + 4.0f, 0.0f); },
            paint);
        // Some roofs step back, some carry a mast.
        if (Hash01(i, 3, 81u) < 0.35f)
            f.Fill(
                x + w * 0.25f, top - 18.0f, x + w * 0.75f, top + 1.0f,
                [&](float px, float py) {
                    // A stepped-back roof: a block half the building's width, 18 pixels tall,
                    // centred on the roof.
                    return DistBox(px, py, x + w * 0.25f, top - 18.0f, x + w * 0.75f, top + 1.0f, 0.0f);
                },
                paint);
        if (Hash01(i, 4, 81u) < 0.3f)
        {
            // A 2-pixel mast 40 pixels high with a red light at its tip.
            f.FillRect(x + w * 0.5f - 1.0f, top - 40.0f, x + w * 0.5f + 1.0f, top, Rgb(0x3c2266));
            f.Glow(x + w * 0.5f, top - 40.0f, 5.0f, Rgb(0xff5a6a), 0.8f);
        }
        // Dim windows in regular rows.
        for (float wy = top + 8.0f; wy < h - 6.0f; wy += 9.0f)
            for (float wx = x + 5.0f; wx < x + w - 6.0f; wx += 7.0f)
                if (Hash01(static_cast<int>(wx), static_cast<int>(wy), 82u) < 0.22f)
                    f.FillRect(wx, wy, wx + 3.0f, wy + 4.0f, Rgb(0xc070b0, 0.55f));
    });
}

void DrawSkylineNear(Canvas &f, int, int)
{
    const float h = static_cast<float>(f.Height());
    const Color lights[] = {Rgb(0xffd27a), Rgb(0x6ae3ff), Rgb(0xff6ad5), Rgb(0xffe9b0)};
    Skyline(f, 91u, 60.0f, 150.0f, 120.0f, 360.0f, [&](int i, float x, float w, float top) {
        // Each building gets its own shade between the two dark purples.
        Color body = Mix(Rgb(0x150c28), Rgb(0x24143e), Hash01(i, 5, 91u));
        f.FillRect(x, top, x + w, h + 4.0f, body);
        // The rim that catches the sunset.
        f.FillRect(x, top, x + w, top + 2.0f, Rgb(0xff7a9a, 0.8f));
        // A fainter rim down the left side.
        f.FillRect(x, top, x + 2.0f, h, Rgb(0xff7a9a, 0.25f));
        float kind = Hash01(i, 6, 91u);
        // One hash picks at most one roof feature: below 0.25 a water tower, below 0.5 a mast,
        // below 0.65 a billboard, otherwise nothing.
        if (kind < 0.25f)
        {
            // Water tower on legs.
            float tx = x + w * 0.3f;
            f.FillRect(tx, top - 10.0f, tx + 2.0f, top, body);
            f.FillRect(tx + 14.0f, top - 10.0f, tx + 16.0f, top, body);
            f.FillRect(tx - 2.0f, top - 28.0f, tx + 18.0f, top - 9.0f, body, 2.0f);
            f.FillPolygon({{tx - 3.0f, top - 28.0f}, {tx + 8.0f, top - 36.0f}, {tx + 19.0f, top - 28.0f}}, body);
        }
        else if (kind < 0.5f)
        {
            f.FillRect(x + w * 0.6f, top - 55.0f, x + w * 0.6f + 2.0f, top, body);
            f.Glow(x + w * 0.6f + 1.0f, top - 55.0f, 7.0f, Rgb(0xff3a5a), 0.9f);
        }
        else if (kind < 0.65f)
        {
            // A billboard frame glowing cyan.
            float bx = x + 8.0f, by = top - 30.0f;
            f.FillRect(bx + 6.0f, by + 20.0f, bx + 8.0f, top, body);
            f.FillRect(bx + w - 30.0f, by + 20.0f, bx + w - 28.0f, top, body);
            f.FillRect(bx, by, bx + w - 16.0f, by + 20.0f, Rgb(0x0c2a3a));
            f.FillRect(bx + 3.0f, by + 3.0f, bx + w - 19.0f, by + 17.0f, Rgb(0x2ad0ff, 0.8f), 2.0f);
            f.FillRect(bx + 6.0f, by + 6.0f, bx + w - 22.0f, by + 14.0f, Rgb(0x0c2a3a), 1.0f);
        }
        // Windows: a grid per building, a few lit in one of the city's colours.
        float cell = 10.0f + 4.0f * Hash01(i, 7, 91u);
        for (float wy = top + 10.0f; wy < h - 8.0f; wy += cell)
            for (float wx = x + 6.0f; wx < x + w - 8.0f; wx += cell * 0.8f)
            {
                // Coordinates are tripled before truncation, so positions that differ by a
                // fraction still get different hash keys.
                float r = Hash01(static_cast<int>(wx * 3), static_cast<int>(wy * 3), 92u);
                if (r < 0.28f)
                {
                    // Only r below 0.28 gets here, so r × 100 runs 0..27 and its remainder picks a
                    // colour; r = 0.137 gives 13, which is index 1, cyan.
                    Color c = lights[static_cast<int>(r * 100) % 4];
                    f.FillRect(wx, wy, wx + cell * 0.45f, wy + cell * 0.55f, c);
                    f.Glow(wx + cell * 0.22f, wy + cell * 0.27f, cell * 0.8f, c, 0.12f);
                }
                else
                {
                    f.FillRect(wx, wy, wx + cell * 0.45f, wy + cell * 0.55f, Rgb(0x2e2050));
                }
            }
    });
}

void DrawFlickerWindows(Canvas &f, int index, int)
{
    const float w = static_cast<float>(f.Width()), h = static_cast<float>(f.Height());
    const Color body = Rgb(0x1e1236);
    // The facade below the cornice band, inset 4 pixels on each side.
    f.FillRect(4.0f, 14.0f, w - 4.0f, h, body);
    f.FillRect(0.0f, 10.0f, w, 16.0f, Rgb(0x2a1a48));
    f.FillRect(0.0f, 10.0f, w, 11.0f, Rgb(0xff7a9a));
    for (int c = 0; c < 5; ++c)
        f.FillRect(6.0f + c * 24.0f, 16.0f, 8.0f + c * 24.0f, h, Rgb(0x2a1a4a));
    // Eight rows of five windows, 24 pixels apart across and 21 down.
    for (int row = 0; row < 8; ++row)
    {
        for (int col = 0; col < 5; ++col)
        {
            float x = 11.0f + col * 24.0f, y = 24.0f + row * 21.0f;
            // The window's kind is hashed from its place only, so it keeps the same behaviour in
            // every frame; only the hashes that take index change from frame to frame.
            float kind = Hash01(col, row, 101u);
            float on;
            Color c = Rgb(0xffd27a);
            if (kind < 0.45f)
            {
                // Kind below 0.3 is always lit; 0.3 to 0.45 is always dark.
                on = kind < 0.3f ? 1.0f : 0.0f; // steady lit or dark
            }
            else if (kind < 0.7f)
            {
                // An off value of 0.15 falls below the 0.2 threshold further down, so it draws as
                // a dark window.
                on = Hash01(col * 8 + row, index, 102u) < 0.55f ? 1.0f : 0.15f; // lights switched on and off
            }
            else
            {
                c = Rgb(0x7ab8ff); // a television: blue light that changes every frame
                on = 0.45f + 0.55f * Hash01(col * 8 + row, index, 103u);
            }
            f.FillRect(x, y, x + 14.0f, y + 13.0f, Rgb(0x140a26));
            // Values above 0.2 draw a glow and a lit pane whose lower part is darker; anything
            // else gets a plain dark pane.
            if (on > 0.2f)
            {
                f.Glow(x + 7.0f, y + 6.5f, 14.0f, c, 0.25f * on);
                f.FillRect(x + 1.0f, y + 1.0f, x + 13.0f, y + 12.0f, Scale(c, 0.6f + 0.4f * on));
                f.FillRect(x + 1.0f, y + 8.0f, x + 13.0f, y + 12.0f, Scale(c, 0.45f + 0.3f * on));
            }
            else
            {
                f.FillRect(x + 1.0f, y + 1.0f, x + 13.0f, y + 12.0f, Rgb(0x2a1e4a));
            }
        }
    }
}

void DrawNeonSign(Canvas &f, int index, int)
{
    const float w = static_cast<float>(f.Width()), h = static_cast<float>(f.Height());
    const std::string text = "DANCE";
    const float cell = 5.0f;
    // Each font cell is 5 pixels; the offsets centre the text's full cell width and the 7 glyph
    // rows on the canvas.
    const float ox = (w - TextCells(text) * cell) * 0.5f, oy = (h - kGlyphHeight * cell) * 0.5f;
    f.FillRect(6.0f, 6.0f, w - 6.0f, h - 6.0f, Rgb(0x160c26, 0.92f), 6.0f);
    // Which letters burn in this frame: all, all (with the border out), a stutter, and all but one.
    const float letterOn[4][5] = {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 0.2f, 1, 0.2f, 1}, {1, 1, 1, 0.15f, 1}};
    // The tubes go on a separate transparent canvas so they can be blurred for the bloom before
    // being drawn sharp on top.
    Canvas tubes(f.Width(), f.Height());
    // Frame 1 of every four turns the border fully dark and frame 2 dims it to 0.7.
    float frameOn = index % 4 == 1 ? 0.0f : (index % 4 == 2 ? 0.7f : 1.0f);
    // Border tube.
    for (int side = 0; side < 4; ++side)
    {
        float x0 = 10.0f, y0 = 10.0f, x1 = w - 10.0f, y1 = h - 10.0f;
        float seg[4][4] = {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0}};
        tubes.FillCapsule(seg[side][0], seg[side][1], seg[side][2], seg[side][3], 1.2f,
                          Mix(Rgb(0x1a4a5a), Rgb(0x5af0ff), frameOn));
    }
    // Letters as tubes joining neighbouring cells of the block font.
    for (size_t li = 0; li < text.size(); ++li)
    {
        float on = letterOn[index % 4][li];
        // Letters at 0.5 or below get the dim tube colour.
        Color tube = WithAlpha(on > 0.5f ? Rgb(0xff5ac8) : Rgb(0x6a2a58), 1.0f);
        // Letters step by six cells: five of glyph and one blank column.
        float lx = ox + li * (kGlyphWidth + 1) * cell;
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int c = 0; c < kGlyphWidth; ++c)
            {
                if (!GlyphCell(text[li], c, r))
                    continue;
                float x = lx + (c + 0.5f) * cell, y = oy + (r + 0.5f) * cell;
                tubes.FillCircle(x, y, 1.5f, tube);
                // Only the right and lower neighbours are joined, so each pair of adjacent cells
                // is joined once.
                if (GlyphCell(text[li], c + 1, r))
                    tubes.FillCapsule(x, y, x + cell, y, 1.6f, tube);
                if (GlyphCell(text[li], c, r + 1))
                    tubes.FillCapsule(x, y, x, y + cell, 1.6f, tube);
                // A diagonal is drawn only where neither orthogonal cell would already link the
                // two; both diagonal directions are checked.
                if (GlyphCell(text[li], c + 1, r + 1) && !GlyphCell(text[li], c + 1, r) &&
                    !GlyphCell(text[li], c, r + 1))
                    tubes.FillCapsule(x, y, x + cell, y + cell, 1.6f, tube);
                if (GlyphCell(text[li], c - 1, r + 1) && !GlyphCell(text[li], c - 1, r) &&
                    !GlyphCell(text[li], c, r + 1))
                    tubes.FillCapsule(x, y, x - cell, y + cell, 1.6f, tube);
            }
    }
    // Bloom: the blurred tubes, brightened, under the sharp tubes with a white-hot core.
    Canvas bloom = tubes.Blurred(4);
    // The bloom adds light scaled by alpha and the square of the brightest channel, so dim tubes
    // barely glow: brightness 1 at alpha 0.3 adds 0.72.
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
        {
            const Color &b = bloom.At(x, y);
            float bright = std::max(b.r, std::max(b.g, b.b));
            float amount = std::min(1.0f, b.a * 2.4f * bright * bright);
            // Very faint bloom is skipped.
            if (amount > 0.03f)
                f.AddLight(x, y, b, amount);
        }
    // The sharp tubes go over their own bloom.
    f.Draw(tubes, 0, 0);
    for (int y = 0; y < f.Height(); ++y)
        for (int x = 0; x < f.Width(); ++x)
        {
            const Color &t = tubes.At(x, y);
            // A white core only on bright opaque tube: lit pink 0xff5ac8 sums about 2.14 and
            // passes, while dim 0x6a2a58 sums about 0.93 and does not.
            if (t.a > 0.9f && t.r + t.g + t.b > 1.6f)
                f.AddLight(x, y, Rgb(0xffffff), 0.35f);
        }
}

void DrawStreet(Canvas &f, int, int)
{
    const float w = static_cast<float>(f.Width()), h = static_cast<float>(f.Height());
    // Pavement, kerb, road with wet reflections, then railings and lamps.
    f.FillRect(0.0f, 30.0f, w, h, Rgb(0x120a20));
    f.FillRect(0.0f, 30.0f, w, 34.0f, Rgb(0x3a2456));
    // Reflections from y 36 down fade linearly to nothing at the bottom, their hue drifting slowly
    // between pink and cyan along x.
    for (int y = 36; y < static_cast<int>(h); ++y)
        for (int x = 0; x < static_cast<int>(w); ++x)
        {
            float streak = Fbm(x * 0.05f, y * 0.6f, 111u, 3);
            float glow = SmoothStep(0.55f, 0.8f, streak) * (1.0f - (y - 36.0f) / (h - 36.0f));
            f.AddLight(x, y, Mix(Rgb(0xff5ac8), Rgb(0x5af0ff), Fbm(x * 0.01f, 0.0f, 112u, 2)), glow * 0.25f);
        }
    // Lane marks every 64 pixels.
    for (float x = 0.0f; x < w; x += 64.0f)
    {
        f.FillRect(x + 30.0f, 62.0f, x + 50.0f, 64.0f, Rgb(0xffd27a, 0.7f)); // lane marks
    }
    // Railing posts every 16 pixels, under a rail along y 12 to 15.
    for (float x = 0.0f; x < w; x += 16.0f)
        f.FillRect(x, 14.0f, x + 2.0f, 30.0f, Rgb(0x2a1a40));
    f.FillRect(0.0f, 12.0f, w, 15.0f, Rgb(0x3a2a56));
    // A lamp every 256 pixels from x 100; the pole starts above the canvas, and an ellipse lays
    // its pool of light on the kerb.
    for (float x = 100.0f; x < w; x += 256.0f)
    {
        f.FillRect(x, -10.0f, x + 3.0f, 30.0f, Rgb(0x2a1a40));
        f.Glow(x + 1.5f, 2.0f, 26.0f, Rgb(0xffc870), 0.5f);
        f.FillEllipse(x + 1.5f, 33.0f, 30.0f, 3.0f, Rgb(0xffc870, 0.25f));
    }
}

void DrawRobotIdle(Canvas &f, int index, int count)
{
    // A gentle breath: the body sinks and rises, arms sway, the eyes blink once per loop.
    float p = 2.0f * kPi * index / count;
    RobotPose pose;
    // The crouch runs from 0 at frame 0 to 3 pixels halfway through the loop.
    pose.crouch = 1.5f - 1.5f * std::cos(p);
    pose.armL = 0.25f + 0.08f * std::sin(p);
    pose.armR = -0.25f - 0.08f * std::sin(p);
    pose.elbowL = 0.35f;
    pose.elbowR = -0.35f;
    pose.tilt = std::sin(p);
    // The antenna light dims on every odd frame.
    pose.antenna = index % 2 == 0 ? 1.0f : 0.35f;
    // Only the last frame of the loop blinks.
    pose.blink = index == count - 1;
    DrawRobot(f, pose);
}

void DrawRobotDance(Canvas &f, int index, int)
{
    // Six beats of a routine: crouch, jump with arms up, land, point left, point right, wave.
    RobotPose poses[6];
    // Each pose starts from the RobotPose defaults and changes only the fields set here.
    poses[0].crouch = 7.0f;
    poses[0].armL = 0.6f, poses[0].armR = -0.6f, poses[0].elbowL = 1.2f, poses[0].elbowR = -1.2f;
    poses[1].lift = 12.0f;
    poses[1].armL = 2.7f, poses[1].armR = -2.7f, poses[1].elbowL = 0.2f, poses[1].elbowR = -0.2f;
    poses[1].happy = true;
    poses[2].crouch = 4.0f, poses[2].lift = 0.0f;
    poses[2].armL = 1.6f, poses[2].armR = -1.6f, poses[2].elbowL = 0.8f, poses[2].elbowR = -0.8f;
    poses[3].tilt = -3.0f;
    poses[3].armL = 1.9f, poses[3].armR = -0.3f, poses[3].elbowL = 0.1f, poses[3].elbowR = -1.6f;
    poses[4].tilt = 3.0f;
    poses[4].armL = 0.3f, poses[4].armR = -1.9f, poses[4].elbowL = 1.6f, poses[4].elbowR = -0.1f;
    poses[5].crouch = 2.0f;
    poses[5].armL = 2.4f, poses[5].armR = -2.4f, poses[5].elbowL = 0.9f, poses[5].elbowR = -0.9f;
    poses[5].happy = true;
    // The antenna burns fully on the odd beats, the jump and the point right among them, and at
    // half strength on the rest.
    for (int i = 0; i < 6; ++i)
        poses[i].antenna = i % 2 == 1 ? 1.0f : 0.5f;
    // Taking index modulo 6 repeats the routine for any frame count.
    DrawRobot(f, poses[index % 6]);
}

} // namespace artgen
