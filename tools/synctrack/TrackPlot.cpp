/*
 * Draws one track's curve into a PNG with Picture. PlotTrack settles the row range and samples the
 * track once per pixel column with EvaluateTrack. It fits the value range to those samples and to
 * the keys in view, then draws the grid, curve, key squares, axes and title line in that order.
 * Everything inside the plot area is drawn under one clip, while the axis labels fall outside it.
 * PlotRangeProblem tells whether an explicit row range can be plotted; PlotTrack does not call it.
 */
#include "TrackPlot.h"

#include "Axes.h"
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{

const Rgb kBeat = {0.93, 0.93, 0.93};
const Rgb kBar = {0.80, 0.80, 0.80};
const Rgb kZero = {0.55, 0.55, 0.55};
const Rgb kCurve = {0.08, 0.08, 0.08};
const Rgb kText = {0.25, 0.25, 0.25};
const Rgb kFrame = {0.45, 0.45, 0.45};
const Rgb kInterpolationColors[] = {{0.84, 0.16, 0.16}, {0.16, 0.35, 0.84}, {0.12, 0.63, 0.27}, {0.90, 0.51, 0.0}};
const Rgb kUnknownInterpolation = {0.75, 0.0, 0.75};
const char *const kInterpolationNames[] = {"hold", "linear", "smoothstep", "quadratic"};

// Interpolation numbers 0 to 3 index the colours in the same order as kInterpolationNames; any
// other number gets kUnknownInterpolation.
Rgb KeyColor(KeyInterpolation interpolation)
{
    const int32_t number = static_cast<int32_t>(interpolation);
    return number >= 0 && number < 4 ? kInterpolationColors[number] : kUnknownInterpolation;
}

} // namespace

std::string PlotRangeProblem(double from, double to)
{
    // The negated comparisons also reject NaN ends; the bounds are those of int32_t rows.
    if (!(from >= -2147483648.0 && to <= 2147483647.0))
        return "rows run from -2147483648 to 2147483647";
    // Equal ends are refused because the plot divides by to - from.
    if (!(to > from))
        return "FROM must be below TO";
    return std::string();
}

bool PlotTrack(const SyncTrack &track, const PlotOptions &options, const std::string &path, std::string &error)
{
    const int width = options.width;
    const int height = options.height;
    double from = options.fromRow;
    double to = options.toRow;
    // Both ends at 0 means fit to the keys. Keys at rows 0 and 400 give a margin of max(8, 20) =
    // 20, so rows -20 to 420; with no keys, rows run from -8 to 40.
    if (from == 0.0 && to == 0.0)
    {
        const double first = track.keys.empty() ? 0.0 : track.keys.front().row;
        const double last = track.keys.empty() ? 32.0 : track.keys.back().row;
        const double margin = std::max(8.0, (last - first) * 0.05);
        from = first - margin;
        to = last + margin;
    }

    // Both extents stay at least two pixels, so the mappings below never divide by zero.
    const int left = kPlotLeft, right = std::max(left + 2, width - kPlotRight);
    const int top = kPlotTop, bottom = std::max(top + 2, height - kPlotBottom);
    const int plotWidth = right - left;
    const int plotHeight = bottom - top;
    auto xOfRow = [&](double row) { return left + (row - from) / (to - from) * plotWidth; };

    // One sample per pixel column, at the column's left edge, plus the right edge.
    std::vector<double> values(static_cast<size_t>(plotWidth) + 1);
    for (int i = 0; i <= plotWidth; ++i)
        values[static_cast<size_t>(i)] = EvaluateTrack(track, from + (to - from) * i / plotWidth);
    double low = *std::min_element(values.begin(), values.end());
    double high = *std::max_element(values.begin(), values.end());
    // Keys in view widen the range because the column samples can step past a key's peak.
    for (const Keyframe &key : track.keys)
    {
        if (key.row >= from && key.row <= to)
        {
            low = std::min(low, static_cast<double>(key.value));
            high = std::max(high, static_cast<double>(key.value));
        }
    }
    // Non-finite samples leave no usable range, so the plot falls back to -1..1.
    if (!std::isfinite(high - low))
    {
        low = -1.0;
        high = 1.0;
    }
    // A flat curve is widened by 1 each way so it sits mid-plot: a constant 5 plots over 4..6
    // before padding.
    if (!(high - low > 1e-9))
    {
        low -= 1.0;
        high += 1.0;
    }
    // 8% padding on each side: 4..6 becomes 3.84..6.16.
    const double pad = (high - low) * 0.08;
    low -= pad;
    high += pad;
    auto yOfValue = [&](double value) {
        // Clamping keeps wild values a few pixels outside the picture, so the line drawing gets
        // usable coordinates.
        return std::clamp(bottom - (value - low) / (high - low) * plotHeight, -10.0, height + 10.0);
    };

    Picture picture(width, height);
    picture.Clip(left, top, plotWidth, plotHeight);
    // Beat and bar lines, each only when they stand apart.
    const double pixelsPerRow = plotWidth / (to - from);
    // Lines closer than 6 pixels are not drawn, so neither are they visited:
    // the loop stays within a few hundred steps for any range.
    const int64_t step = pixelsPerRow * kRowsPerBeat >= 6 ? kRowsPerBeat : kRowsPerBar;
    // Starts at the first multiple of step at or above from. The bar test in the condition ends
    // the loop at once when even bars would be closer than 6 pixels.
    for (int64_t row = static_cast<int64_t>(std::ceil(from / static_cast<double>(step))) * step;
         pixelsPerRow * kRowsPerBar >= 6 && row <= to; row += step)
    {
        const bool bar = row % kRowsPerBar == 0;
        // With step set to a beat, a beat that is not a bar passes the beat test; with step set to
        // a bar, only bars are visited.
        if (bar ? pixelsPerRow * kRowsPerBar >= 6 : pixelsPerRow * kRowsPerBeat >= 6)
        {
            const double x = std::floor(xOfRow(static_cast<double>(row)));
            picture.Line(x, top, x, bottom, bar ? kBar : kBeat);
        }
    }
    // Value grid.
    const double valueStep = NiceStep((high - low) / std::max(1.0, plotHeight / 36.0));
    // The zero line is drawn only when 0 lies strictly inside the value range.
    if (low < 0.0 && high > 0.0)
    {
        const double y = std::floor(yOfValue(0.0));
        picture.Line(left, y, right, y, kZero);
    }
    std::vector<double> xs(values.size()), ys(values.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        xs[i] = left + static_cast<double>(i) + 0.5;
        ys[i] = yOfValue(values[i]);
    }
    picture.Polyline(xs.data(), ys.data(), static_cast<int>(xs.size()), kCurve, 1.5);
    for (const Keyframe &key : track.keys)
    {
        if (key.row < from || key.row > to)
            continue;
        const double x = xOfRow(key.row), y = yOfValue(key.value);
        // Each key is a 9-pixel dark square with a 7-pixel centre in its interpolation colour.
        picture.Fill(x - 4.5, y - 4.5, 9, 9, kCurve);
        picture.Fill(x - 3.5, y - 3.5, 7, 7, KeyColor(key.interpolation));
    }
    picture.Unclip();
    picture.Line(left, top, left, bottom, kFrame);
    picture.Line(left, bottom, right, bottom, kFrame);

    // Values on the left.
    for (double value = std::ceil(low / valueStep) * valueStep; value <= high; value += valueStep)
    {
        // Value ticks start at the first multiple of valueStep at or above low.
        const double y = yOfValue(value);
        picture.Line(left - 4, std::floor(y), left, std::floor(y), kFrame);
        picture.Text(left - 6, y - 6, ValueLabel(value, valueStep), kText, 9.0, Picture::Align::Right);
    }

    // Beats below, at bars spaced to fit their labels.
    const double barStep = BarStep(48.0 / (pixelsPerRow * kRowsPerBar));
    // At least one row per step, so the loop always advances.
    const int64_t rowStep = std::max<int64_t>(1, static_cast<int64_t>(barStep * kRowsPerBar));
    for (int64_t row = static_cast<int64_t>(std::ceil(from / rowStep)) * rowStep; row <= to; row += rowStep)
    {
        const double x = std::floor(xOfRow(static_cast<double>(row)));
        picture.Line(x, bottom, x, bottom + 4, kFrame);
        picture.Text(x, bottom + 5, BeatLabel(row), kText, 9.0, Picture::Align::Center);
    }
    picture.Text(right, height - 15, "beats (4 a bar, 8 rows a beat)", kText, 9.0, Picture::Align::Right);

    // Seconds above.
    const double rowsPerSecond = options.tempo / 60.0 * kRowsPerBeat;
    const double fromSeconds = from / rowsPerSecond, toSeconds = to / rowsPerSecond;
    // Seconds aim for about 64 pixels apart; fromSeconds is negative when the margin reaches
    // before row 0.
    const double secondStep = NiceStep(64.0 / (pixelsPerRow * rowsPerSecond), true);
    for (double second = std::ceil(fromSeconds / secondStep) * secondStep; second <= toSeconds; second += secondStep)
    {
        const double x = std::floor(xOfRow(second * rowsPerSecond));
        picture.Line(x, top - 4, x, top, kFrame);
        picture.Text(x, top - 18, SecondsLabel(second, secondStep), kText, 9.0, Picture::Align::Center);
    }

    // Title, tempo and the interpolation legend.
    const double titleWidth = picture.Text(left, 6, track.name, kCurve, 13.0, Picture::Align::Left, true);
    char tempo[64];
    std::snprintf(tempo, sizeof(tempo), "%zu keys, seconds at %g BPM", track.keys.size(), options.tempo);
    // The legend where it fits beside the title.
    double legendWidth = 0.0;
    for (const char *name : kInterpolationNames)
        legendWidth += picture.TextWidth(name) + 20;
    // The legend is drawn only if it fits right of the title with a 16-pixel gap. It is laid out
    // right to left from "quadratic": each label, then a 4-pixel gap, its 8-pixel swatch and 8
    // pixels before the next entry. That adds up to the width plus 20 that was measured.
    if (left + titleWidth + 16 + legendWidth <= right)
    {
        double x = right;
        for (int i = 3; i >= 0; --i)
        {
            x -= picture.Text(x, 8, kInterpolationNames[i], kText, 9.0, Picture::Align::Right) + 12;
            picture.Fill(x, 10, 8, 8, kCurve);
            picture.Fill(x + 1, 11, 6, 6, kInterpolationColors[i]);
            x -= 8;
        }
    }
    picture.Text(left, 22, tempo, kText, 9.0);
    return picture.WritePng(path, error);
}
