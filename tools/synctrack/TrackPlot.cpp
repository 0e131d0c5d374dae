#include "TrackPlot.h"

#include "Numbers.h"

#include <lodepng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

struct Color
{
    unsigned char r, g, b;
};

const Color kBackground = {255, 255, 255};
const Color kBeat = {236, 236, 236};
const Color kBar = {200, 200, 200};
const Color kZero = {150, 150, 150};
const Color kCurve = {20, 20, 20};
const Color kText = {90, 90, 90};
const Color kInterpolationColors[] = {{215, 40, 40}, {40, 90, 215}, {30, 160, 70}, {230, 130, 0}};
const Color kUnknownInterpolation = {190, 0, 190};

// 3x5 glyphs, one row of three bits per entry, for the range labels.
const char kGlyphChars[] = "0123456789-.e+:";
const unsigned char kGlyphs[][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {0, 0, 7, 0, 0}, {0, 0, 0, 0, 2}, {0, 7, 5, 6, 7}, {0, 2, 7, 2, 0}, {0, 2, 0, 2, 0},
};

class Canvas
{
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height * 4, 255)
    {
        Fill(0, 0, width, height, kBackground);
    }

    void Set(int x, int y, Color c)
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        unsigned char *p = &pixels_[(static_cast<size_t>(y) * width_ + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
    }

    void Fill(int x0, int y0, int x1, int y1, Color c)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x)
                Set(x, y, c);
    }

    void Text(int x, int y, const std::string &text, Color c)
    {
        const int scale = 2;
        for (char ch : text)
        {
            const char *found = std::find(kGlyphChars, kGlyphChars + sizeof(kGlyphChars) - 1, ch);
            const size_t glyph = static_cast<size_t>(found - kGlyphChars);
            if (glyph < sizeof(kGlyphs) / sizeof(kGlyphs[0]))
            {
                for (int gy = 0; gy < 5; ++gy)
                    for (int gx = 0; gx < 3; ++gx)
                        if (kGlyphs[glyph][gy] & (4 >> gx))
                            Fill(x + gx * scale, y + gy * scale, x + (gx + 1) * scale, y + (gy + 1) * scale, c);
            }
            x += 4 * scale;
        }
    }

    static int TextWidth(const std::string &text) { return static_cast<int>(text.size()) * 8; }

    const std::vector<unsigned char> &Pixels() const { return pixels_; }

private:
    int width_, height_;
    std::vector<unsigned char> pixels_;
};

std::string Label(double value)
{
    return FormatValue(static_cast<float>(value));
}

} // namespace

bool PlotTrack(const SyncTrack &track, const PlotOptions &options, const std::string &path, std::string &error)
{
    const int width = options.width;
    const int height = options.height;
    double from = options.fromRow;
    double to = options.toRow;
    if (from == 0.0 && to == 0.0)
    {
        const double first = track.keys.empty() ? 0.0 : track.keys.front().row;
        const double last = track.keys.empty() ? 32.0 : track.keys.back().row;
        const double margin = std::max(8.0, (last - first) * 0.05);
        from = first - margin;
        to = last + margin;
    }

    // Plot area inside a border that holds the labels.
    const int left = 8, right = width - 8, top = 22, bottom = height - 22;
    const int plotWidth = right - left;
    auto rowOfColumn = [&](int x) { return from + (to - from) * (x - left) / (plotWidth - 1); };

    std::vector<double> values(static_cast<size_t>(plotWidth));
    for (int x = left; x < right; ++x)
        values[static_cast<size_t>(x - left)] = EvaluateTrack(track, rowOfColumn(x));
    double low = 0.0, high = 0.0;
    if (!values.empty())
    {
        low = *std::min_element(values.begin(), values.end());
        high = *std::max_element(values.begin(), values.end());
    }
    for (const Keyframe &key : track.keys)
    {
        if (key.row >= from && key.row <= to)
        {
            low = std::min(low, static_cast<double>(key.value));
            high = std::max(high, static_cast<double>(key.value));
        }
    }
    if (!(high - low > 1e-9) || !std::isfinite(high - low))
    {
        const double middle = std::isfinite(low) ? low : 0.0;
        low = middle - 1.0;
        high = middle + 1.0;
    }
    const double pad = (high - low) * 0.08;
    low -= pad;
    high += pad;
    auto yOfValue = [&](double value) {
        const double y = bottom - 1 - (value - low) / (high - low) * (bottom - top - 1);
        return static_cast<int>(std::lround(std::clamp(y, -1.0, static_cast<double>(height))));
    };
    auto xOfRow = [&](double row) {
        const double x = left + (row - from) / (to - from) * (plotWidth - 1);
        return static_cast<int>(std::lround(std::clamp(x, -10.0, static_cast<double>(width) + 10.0)));
    };

    Canvas canvas(width, height);
    const double pixelsPerRow = (plotWidth - 1) / (to - from);
    for (int64_t row = static_cast<int64_t>(std::ceil(from / 8.0)) * 8; row <= to; row += 8)
    {
        const bool bar = row % 32 == 0;
        if (bar ? pixelsPerRow * 32 >= 6 : pixelsPerRow * 8 >= 6)
            canvas.Fill(xOfRow(static_cast<double>(row)), top, xOfRow(static_cast<double>(row)) + 1, bottom,
                        bar ? kBar : kBeat);
    }
    if (low < 0.0 && high > 0.0)
        canvas.Fill(left, yOfValue(0.0), right, yOfValue(0.0) + 1, kZero);

    // Neighbouring columns are joined by a vertical run, so held steps show.
    int previous = yOfValue(values.empty() ? 0.0 : values[0]);
    for (int x = left; x < right; ++x)
    {
        const int y = yOfValue(values[static_cast<size_t>(x - left)]);
        canvas.Fill(x, std::min(y, previous), x + 1, std::max(y, previous) + 1, kCurve);
        previous = y;
    }

    for (const Keyframe &key : track.keys)
    {
        if (key.row < from || key.row > to)
            continue;
        const Color color = key.interpolation >= 0 && key.interpolation < 4 ? kInterpolationColors[key.interpolation]
                                                                            : kUnknownInterpolation;
        const int x = xOfRow(key.row), y = yOfValue(key.value);
        canvas.Fill(x - 4, y - 4, x + 5, y + 5, kCurve);
        canvas.Fill(x - 3, y - 3, x + 4, y + 4, color);
    }

    canvas.Text(left, 4, Label(high), kText);
    canvas.Text(left, height - 14, Label(low), kText);
    const std::string rows = Label(from) + ":" + Label(to);
    canvas.Text(right - Canvas::TextWidth(rows), height - 14, rows, kText);

    const unsigned result = lodepng::encode(path, canvas.Pixels(), static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (result != 0)
    {
        error = lodepng_error_text(result);
        return false;
    }
    return true;
}
