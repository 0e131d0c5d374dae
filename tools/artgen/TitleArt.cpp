// The title card shown while the presentation loads.
#include <cmath>
#include <string>

#include "Art.h"
#include "BlockFont.h"
#include "Noise.h"

namespace artgen
{

namespace
{

// Draws text in rounded blocks, one per font cell, coloured by paint(x, y).
template <class Paint>
void BlockText(Canvas &f, const std::string &text, float left, float top, float cell, float gap, Paint paint)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Each glyph advances kGlyphWidth + 1 cells, leaving one blank column between letters.
        float lx = left + i * (kGlyphWidth + 1) * cell;
        for (int r = 0; r < kGlyphHeight; ++r)
            for (int c = 0; c < kGlyphWidth; ++c)
            {
                if (!GlyphCell(text[i], c, r))
                    continue;
                float x0 = lx + c * cell + gap, y0 = top + r * cell + gap;
                // gap insets each block on every side; a 24 px cell with gap 1.5 gives a 21 px
                // block.
                float x1 = x0 + cell - 2.0f * gap, y1 = y0 + cell - 2.0f * gap;
                // Each lit cell is its own rounded box with a corner radius of 18% of the cell.
                f.Fill(
                    x0, y0, x1, y1, [&](float x, float y) { return DistBox(x, y, x0, y0, x1, y1, cell * 0.18f); },
                    paint);
            }
    }
}

} // namespace

void DrawTitleCard(Canvas &f, int, int)
{
    const int w = f.Width(), h = f.Height();
    const float horizon = h * 0.62f;
    // The stops at 0.62 and 0.63 make a hard edge exactly at the horizon (h * 0.62).
    f.VerticalGradient({{0.0f, Rgb(0x05040f)},
                        {0.4f, Rgb(0x140c34)},
                        {0.62f, Rgb(0x4a1a5a)},
                        {0.63f, Rgb(0x0c0620)},
                        {1.0f, Rgb(0x05030c)}});
    // Stars above the horizon.
    for (int i = 0; i < 700; ++i)
    {
        int x = static_cast<int>(Hash01(i, 0, 201u) * w), y = static_cast<int>(Hash01(i, 1, 201u) * horizon);
        // Cubing the hash makes most stars faint, and all of them dim toward the horizon.
        f.AddLight(x, y, Rgb(0xd8d0ff), (0.15f + 0.6f * std::pow(Hash01(i, 2, 201u), 3.0f)) * (1.0f - y / horizon));
    }
    // A wide glow where the sky meets the ground.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // d is 0 on the horizon and 1 a quarter of the height away; the glow falls off as its
            // square.
            float d = std::fabs(y - horizon) / (h * 0.25f);
            float side = std::fabs(x - w * 0.5f) / (w * 0.7f);
            f.AddLight(x, y, Rgb(0xff3a9a), Clamp01(1.0f - d) * Clamp01(1.0f - d) * Clamp01(1.0f - side) * 0.35f);
        }
    // A floor grid running to the horizon in perspective.
    for (int y = static_cast<int>(horizon) + 1; y < h; ++y)
    {
        float z = (y - horizon) / (h - horizon); // 0 at the horizon, 1 at the bottom
        // The clamp caps depth at 50 just below the horizon.
        float depth = 1.0f / std::max(z, 0.02f);
        // Rows are evenly spaced in depth, so on screen they crowd together toward the horizon.
        float rowLine = std::fabs(std::fmod(depth * 2.0f, 1.0f) - 0.5f);
        for (int x = 0; x < w; ++x)
        {
            // Dividing the screen offset by z makes the columns converge on the centre at the
            // horizon.
            float wx = (x - w * 0.5f) / (z * w) * 10.0f;
            float colLine = std::fabs(std::fmod(std::fabs(wx), 1.0f) - 0.5f);
            float line = std::max(SmoothStep(0.47f - 0.03f * z, 0.5f, colLine),
                                  SmoothStep(0.5f - 0.04f * z * z * 8.0f - 0.01f, 0.5f, rowLine));
            // The lines brighten toward the bottom and fade in over the first 20% below the
            // horizon.
            f.AddLight(x, y, Rgb(0xff4ac8), line * (0.25f + 0.75f * z) * 0.9f * SmoothStep(0.0f, 0.2f, z));
        }
    }
    // The title: blocks with a hot gradient, a blurred halo behind them and a mirror image on the floor.
    const std::string title = "KELVANE";
    const float cell = 24.0f;
    const float tw = TextCells(title) * cell, th = kGlyphHeight * cell;
    // The title is centred, with its bottom 90 px above the horizon.
    const float left = (w - tw) * 0.5f, top = horizon - th - 90.0f;
    auto hot = [&](float, float y) {
        // The gradient runs from the top to the bottom of the text; it uses one two-colour ramp
        // for the upper half and another for the lower half.
        float t = Clamp01((y - top) / th);
        if (t < 0.5f)
            return Mix(Rgb(0xfff2b0), Rgb(0xff7a6a), t * 2.0f);
        return Mix(Rgb(0xff5aa8), Rgb(0x8a3aff), (t - 0.5f) * 2.0f);
    };
    // The blocks go to their own canvas first, so they can be blurred for the halo and mirrored
    // before being drawn over the scene.
    Canvas glyphs(w, h);
    BlockText(glyphs, title, left, top, cell, 1.5f, hot);
    Canvas halo = glyphs.Blurred(14);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            f.AddLight(x, y, Rgb(0xff4ab0), halo.At(x, y).a * 0.9f);
    for (int y = 0; y < static_cast<int>(th); ++y)
    {
        // sy reads upward from the bottom row of the text, and dy places it downward from 4 px
        // below the horizon, compressed by a factor of three.
        int sy = static_cast<int>(top + th) - 1 - y, dy = static_cast<int>(horizon) + 4 + y / 3;
        // Odd source rows are skipped, as are rows that would fall below the canvas.
        if (y % 2 == 1 || dy >= h)
            continue;
        for (int x = 0; x < w; ++x)
        {
            const Color &c = glyphs.At(x, sy);
            if (c.a > 0.0f)
                f.Blend(x, dy, c, c.a * 0.25f * (1.0f - static_cast<float>(y) / th));
        }
    }
    // The glyphs go on last, over the halo and the reflection.
    f.Draw(glyphs, 0, 0);
    // A bright edge on the top of every block.
    BlockText(f, title, left, top, cell, 1.5f, [&](float, float y) {
        // The top 22% of each cell row (about 5 px at cell 24) gets white at alpha 0.45; the rest
        // of the block is left unchanged.
        float t = std::fmod(y - top, cell) / cell;
        return WithAlpha(Rgb(0xffffff), t < 0.22f ? 0.45f : 0.0f);
    });
    // Subtitle and a loading line beneath.
    const std::string sub = "A MORV PRESENTATION";
    const float sc = 4.0f;
    // 4 px cells, centred 30 px below the title.
    BlockText(f, sub, (w - TextCells(sub) * sc) * 0.5f, top + th + 30.0f, sc, 0.3f,
              [](float, float) { return Rgb(0xc8c0ff, 0.9f); });
    const std::string loading = "LOADING";
    // Placed 40 px in from the right edge and 40 px up from the bottom.
    BlockText(f, loading, w - TextCells(loading) * sc - 40.0f, h - 40.0f, sc, 0.3f,
              [](float, float) { return Rgb(0xff9ad8, 0.8f); });
}

} // namespace artgen
