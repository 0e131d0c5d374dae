/*
 * Renders a ShowOutline into one PNG through Picture. DrawTimeline sets apart the [SCENEID] track
 * and the two overlay tracks and treats every other track as a lane; when no height is given, it
 * takes the height from the lane count. It then fixes the row range from the soundtrack length,
 * the last keys and the triggers, and rounds it up to whole bars. xOfRow maps rows to x and
 * rowOfColumn maps columns back to rows. The scene stretches, the fade shades and each lane's
 * curve all come from one EvaluateTrack sample per plot column, so they share one column grid. The
 * helpers above DrawTimeline only look up tracks by name and format labels.
 */
#include "TimelinePicture.h"

#include "Axes.h"
#include "Numbers.h"
#include "Picture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{

const Rgb kText = {0.2, 0.2, 0.2};
const Rgb kFaint = {0.45, 0.45, 0.45};
const Rgb kBar = {0.86, 0.86, 0.86};
const Rgb kBarStrong = {0.68, 0.68, 0.68};
const Rgb kLaneShade = {0.965, 0.965, 0.97};
const Rgb kCurve = {0.1, 0.25, 0.6};
const Rgb kKey = {0.1, 0.1, 0.1};
const Rgb kTrigger = {0.8, 0.1, 0.1};
const Rgb kProblem = {0.8, 0.1, 0.1};
const Rgb kSceneColors[] = {{0.55, 0.7, 0.9}, {0.95, 0.75, 0.45}, {0.6, 0.85, 0.6},
                            {0.85, 0.6, 0.8}, {0.95, 0.9, 0.5},   {0.6, 0.85, 0.85}};
const Rgb kNoScene = {0.92, 0.92, 0.92};

const char kScene[] = "[SCENEID]";
const char kBlack[] = "[OVL:Black]";
const char kWhite[] = "[OVL:White]";

// Linear search by exact name that returns the first match, or nullptr when there is none; a
// missing special track then makes its band draw a notice.
const ShowOutline::Track *FindTrack(const ShowOutline &show, const std::string &name)
{
    for (const ShowOutline::Track &track : show.tracks)
    {
        if (track.name == name)
            return &track;
    }
    return nullptr;
}

// A value label without trailing zeros: "1.2", not "1.2000".
std::string ShortLabel(double value, double step)
{
    std::string text = ValueLabel(value, step);
    // Only text with a decimal point is trimmed, so "120" keeps its zeros; "1.2000" becomes "1.2",
    // and "3.000" becomes "3." and then "3".
    if (text.find('.') != std::string::npos)
    {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

// One end of a lane's range: a key's value as the text form writes it, or
// a value between keys rounded finely enough for the range it lies in.
std::string RangeEndLabel(const SyncTrack &track, double value, double span)
{
    // A range end that equals a key's value exactly (the float widened to double) is printed as
    // the key, so it reads the same as in the track text.
    for (const Keyframe &key : track.keys)
    {
        if (static_cast<double>(key.value) == value)
            return FormatValue(key.value);
    }
    // A zero or NaN span (a flat lane) gives no rounding step to work from, so the value is
    // printed in full float form.
    if (!(span > 0.0))
        return FormatValue(static_cast<float>(value));
    // Otherwise the value is rounded to the step NiceStep picks near a four-hundredth of the span.
    return ShortLabel(value, NiceStep(span / 400.0));
}

std::string Clock(double seconds)
{
    char text[32];
    // Rounds to whole seconds before splitting, so 59.6 reads "1:00", not "0:60". Minutes are not
    // wrapped into hours: 3725 seconds gives "62:05".
    const long long whole = std::llround(seconds);
    std::snprintf(text, sizeof(text), "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

} // namespace

bool DrawTimeline(const ShowOutline &show, const std::string &title, int width, int height, const std::string &path,
                  std::string &error)
{
    // The scene and fade tracks get their own bands. Comparing addresses rather than names puts
    // every other track into exactly one lane.
    const ShowOutline::Track *scene = FindTrack(show, kScene);
    const ShowOutline::Track *fades[2] = {FindTrack(show, kBlack), FindTrack(show, kWhite)};
    std::vector<const ShowOutline::Track *> lanes;
    for (const ShowOutline::Track &track : show.tracks)
    {
        if (&track != scene && &track != fades[0] && &track != fades[1])
            lanes.push_back(&track);
    }

    // Height of everything above the first lane: header, scene band, trigger band and the two fade
    // lanes, 76 + 26 + 22 + 44 = 168 pixels.
    const int bandsBottom = kTimelineHeader + kTimelineSceneBand + kTimelineTriggerBand + 2 * kTimelineFadeLane;
    if (width <= 0)
        width = 1600;
    // The default height is one 30-pixel lane per track plus 28 pixels for the footer line: 10
    // lanes give 168 + 300 + 28 = 496.
    if (height <= 0)
        // Within what an image surface holds; lanes past it are cut off.
        height = static_cast<int>(std::min<size_t>(bandsBottom + lanes.size() * kTimelineLane + 28, 16384));
    Picture picture(width, height);
    // At 120 BPM there are two beats a second, so rowsPerSecond is twice kRowsPerBeat.
    const double rowsPerSecond = show.tempo / 60.0 * kRowsPerBeat;

    // With no tracks the picture is only a message. A broken tracks' text is reported first, then
    // a named text that holds nothing; otherwise the message points at the track files.
    if (show.tracks.empty())
    {
        picture.Text(16, 8, title, kText, 14.0, Picture::Align::Left, true);
        std::string problem = "No sync tracks here: no .-2Fsync-2F_*.track file beside the player.";
        std::string hint = "Name the tracks' text in data/kelvane.demo: tracks = kelvane.tracks";
        if (show.tracksTextBroken)
        {
            problem = show.tracksText + " does not compile: the player does not start.";
            hint = show.tracksTextError.empty() ? std::string("It cannot be read.")
                                                : "First error, " + show.tracksTextError + " (all on standard error)";
        }
        else if (!show.tracksText.empty())
        {
            problem = "No sync tracks here: " + show.tracksText + " holds no track.";
            hint = "Every animated value reads 0.";
        }
        picture.Text(width / 2.0, height / 2.0 - 10, problem, kProblem, 13.0, Picture::Align::Center);
        picture.Text(width / 2.0, height / 2.0 + 10, hint, kFaint, 11.0, Picture::Align::Center);
        return picture.WritePng(path, error);
    }

    // Rows from 0 to the end of the music or of the last key or trigger, whole bars.
    double lastRow = show.soundtrackSeconds * rowsPerSecond;
    // keys.back() is taken as a track's latest key, so keys are expected in ascending row order.
    for (const ShowOutline::Track &track : show.tracks)
    {
        if (!track.keys.empty())
            lastRow = std::max(lastRow, static_cast<double>(track.keys.back().row));
    }
    for (const ShowOutline::Trigger &trigger : show.triggers)
        lastRow = std::max(lastRow, trigger.seconds * rowsPerSecond);
    // No key lies past the rows' range; a trigger or music past it (a huge
    // time or tempo) is cut off there rather than stretching the picture.
    lastRow = std::min(lastRow, static_cast<double>(INT32_MAX));
    const double from = 0.0;
    // Rounded up to whole bars and never less than one bar, so to - from is never zero in the
    // mappings below; a lastRow of 2.3 bars' rows becomes 3 bars.
    const double to = std::max(1.0, std::ceil(lastRow / kRowsPerBar)) * kRowsPerBar;

    // right stays at least two pixels past left, so plotWidth is positive even for tiny widths.
    const int left = kTimelineLabelWidth, right = std::max(left + 2, width - kTimelineRight);
    const int plotWidth = right - left;
    auto xOfRow = [&](double row) { return left + (row - from) / (to - from) * plotWidth; };
    // Samples the middle of each pixel column (column + 0.5), the inverse of xOfRow for that
    // pixel.
    auto rowOfColumn = [&](int column) { return from + (to - from) * (column + 0.5) / plotWidth; };
    const double pixelsPerRow = plotWidth / (to - from);

    // Title.
    char summary[160];
    // The clock shows the bar-rounded end of the range, which can lie past the soundtrack's end.
    std::snprintf(summary, sizeof(summary), "%zu tracks, %zu triggers, %g BPM%s, %s%s", show.tracks.size(),
                  show.triggers.size(), show.tempo, show.tempoKnown ? "" : " (no tempo in data/kelvane.demo: assumed)",
                  Clock(to / rowsPerSecond).c_str(), show.soundtrackSeconds > 0 ? "" : " (no soundtrack length)");
    const std::string source =
        show.tracksText.empty() ? std::string(": tracks from the track files") : ": tracks from " + show.tracksText;
    picture.Text(16, 8, title + source, kText, 14.0, Picture::Align::Left, true);
    picture.Text(16, 28, summary, kFaint, 10.0);

    // Lane backgrounds and labels.
    int y = kTimelineHeader;
    struct Band
    {
        int top, height;
    };
    // Bands stack downward from the header; y ends at the top of the first lane.
    const Band sceneBand = {y, kTimelineSceneBand};
    y += kTimelineSceneBand;
    const Band triggerBand = {y, kTimelineTriggerBand};
    y += kTimelineTriggerBand;
    const Band fadeBands[2] = {{y, kTimelineFadeLane}, {y + kTimelineFadeLane, kTimelineFadeLane}};
    y += 2 * kTimelineFadeLane;
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const int top = y + static_cast<int>(i) * kTimelineLane;
        // Every second lane is shaded, starting with the first, so neighbouring lanes can be told
        // apart.
        if (i % 2 == 0)
            picture.Fill(0, top, width, kTimelineLane, kLaneShade);
    }
    const int lanesBottom = y + static_cast<int>(lanes.size()) * kTimelineLane;

    // Bar lines through everything, numbered on the ruler where they fit.
    const double barStep = BarStep(40.0 / (pixelsPerRow * kRowsPerBar));
    // BarStep picks how many bars lie between numbered bars, aiming for about 40 pixels. labelRows
    // is never less than one bar.
    const int64_t labelRows = std::max<int64_t>(kRowsPerBar, static_cast<int64_t>(barStep * kRowsPerBar));
    // Only labelled bars are drawn when bars are closer than 4 pixels: step from one to the next.
    const int64_t barRows = pixelsPerRow * kRowsPerBar >= 4 ? kRowsPerBar : labelRows;
    // row starts at 0 and steps by barRows, which is one bar or labelRows, so every row visited is
    // a bar line; bars are numbered from 1, with row 0 as bar 1.
    for (int64_t row = 0; row <= to; row += barRows)
    {
        const double x = std::floor(xOfRow(static_cast<double>(row)));
        const bool labelled = row % labelRows == 0;
        if (pixelsPerRow * kRowsPerBar >= 4 || labelled)
            picture.Line(x, kTimelineHeader - 8, x, lanesBottom, labelled ? kBarStrong : kBar);
        if (labelled)
            picture.Text(x + 3, kTimelineHeader - 20, std::to_string(row / kRowsPerBar + 1), kText, 9.0);
    }
    picture.Text(left - 8, kTimelineHeader - 20, "bar", kFaint, 9.0, Picture::Align::Right);
    // Second ticks aim for about 60 pixels apart. A label is drawn only if it ends inside the
    // picture, so the last one can be left out.
    const double secondStep = NiceStep(60.0 / (pixelsPerRow * rowsPerSecond), true);
    for (double second = 0.0; second * rowsPerSecond <= to; second += secondStep)
    {
        const double x = std::floor(xOfRow(second * rowsPerSecond));
        picture.Line(x, kTimelineHeader - 38, x, kTimelineHeader - 30, kFaint);
        const std::string label = SecondsLabel(second, secondStep);
        if (x + 3 + picture.TextWidth(label, 9.0) <= width)
            picture.Text(x + 3, kTimelineHeader - 42, label, kFaint, 9.0);
    }
    picture.Text(left - 8, kTimelineHeader - 42, "seconds", kFaint, 9.0, Picture::Align::Right);

    // Scenes: one band per stretch of the same scene.
    picture.Text(left - 8, sceneBand.top + 6, kScene, kText, 10.0, Picture::Align::Right);
    if (scene == nullptr || scene->keys.empty())
        picture.Text(left + 6, sceneBand.top + 6,
                     scene == nullptr ? "no [SCENEID] track: scene 0 all along"
                                      : "[SCENEID] has no keys: scene 0 all along",
                     kProblem, 10.0);
    else
    {
        int start = 0;
        // Scans the columns left to right, keeping the floored scene value where the current
        // stretch began; a different value closes the stretch. At column == plotWidth the value is
        // NaN, which equals nothing, so the last stretch is always closed and drawn.
        double startValue = std::floor(EvaluateTrack(*scene, rowOfColumn(0)));
        for (int column = 1; column <= plotWidth; ++column)
        {
            const double value = column < plotWidth ? std::floor(EvaluateTrack(*scene, rowOfColumn(column))) : NAN;
            if (value == startValue)
                continue;
            // A value names a scene only if it indexes the scene list; negative, too large or NaN
            // values get the grey band and a "none (...)" label. Colours cycle through the six in
            // kSceneColors, so scene 7 takes colour 1.
            const bool known = startValue >= 0 && startValue < static_cast<double>(show.scenes.size());
            const size_t index = known ? static_cast<size_t>(startValue) : 0;
            const std::string name = known ? show.scenes[index] : "none (" + ValueLabel(startValue, 1.0) + ")";
            picture.Fill(left + start, sceneBand.top + 2, column - start, sceneBand.height - 4,
                         known ? kSceneColors[index % 6] : kNoScene);
            // The clip keeps a long scene name inside its own stretch.
            picture.Clip(left + start, sceneBand.top, column - start, sceneBand.height);
            picture.Text(left + start + 4, sceneBand.top + 6, name, kText, 10.0);
            picture.Unclip();
            start = column;
            startValue = value;
        }
    }

    // Triggers: a mark at the time each fires, with its name.
    picture.Text(left - 8, triggerBand.top + 5, "triggers", kText, 10.0, Picture::Align::Right);
    for (const ShowOutline::Trigger &trigger : show.triggers)
    {
        const double row = trigger.seconds * rowsPerSecond;
        // The negated test also skips a trigger whose row is NaN, along with those outside 0..to.
        if (!(row >= from && row <= to))
            continue;
        const double x = std::floor(xOfRow(row));
        picture.Fill(x - 1, triggerBand.top + 2, 3, triggerBand.height - 4, kTrigger);
        picture.Text(x + 4, triggerBand.top + 5, trigger.name, kTrigger, 9.0);
    }

    // Fades: the overlay's shade over what is shown, black over white paper,
    // white over dark paper.
    for (int f = 0; f < 2; ++f)
    {
        const Band band = fadeBands[f];
        const std::string name = f == 0 ? kBlack : kWhite;
        picture.Text(left - 8, band.top + 4, name, kText, 10.0, Picture::Align::Right);
        // Black is drawn on white paper (1.0) and white on dark paper (0.25). The clamped opacity
        // blends paper toward ink: a white fade at 0.5 gives 0.25 + 0.75 × 0.5 = 0.625.
        const double paper = f == 0 ? 1.0 : 0.25;
        const double ink = f == 0 ? 0.0 : 1.0;
        for (int column = 0; column < plotWidth; ++column)
        {
            const double opacity =
                fades[f] == nullptr ? 0.0 : std::clamp(EvaluateTrack(*fades[f], rowOfColumn(column)), 0.0, 1.0);
            const double shade = paper + (ink - paper) * opacity;
            picture.Fill(left + column, band.top + 2, 1, band.height - 4, {shade, shade, shade});
        }
        if (fades[f] == nullptr)
            picture.Text(left + 6, band.top + 4, "no " + name + " track: no fade", kProblem, 9.0);
    }

    // Every other track, scaled to its own range.
    for (size_t i = 0; i < lanes.size(); ++i)
    {
        const ShowOutline::Track &track = *lanes[i];
        const int top = y + static_cast<int>(i) * kTimelineLane;
        // The name is clipped to the label column so a long name does not run into the plot.
        picture.Clip(0, top, left - 6, kTimelineLane);
        picture.Text(left - 8, top + 2, track.name, kText, 10.0, Picture::Align::Right);
        picture.Unclip();
        // A track the player ignores gets no curve, only the reason it is ignored.
        if (!track.problem.empty())
        {
            picture.Text(left + 6, top + 8, "ignored by the player: " + track.problem, kProblem, 10.0);
            continue;
        }
        if (track.keys.empty())
        {
            picture.Text(left + 6, top + 8, "no keys: 0 all along", kFaint, 9.0);
            continue;
        }
        std::vector<double> values(static_cast<size_t>(plotWidth));
        for (int column = 0; column < plotWidth; ++column)
            values[static_cast<size_t>(column)] = EvaluateTrack(track, rowOfColumn(column));
        double low = *std::min_element(values.begin(), values.end());
        double high = *std::max_element(values.begin(), values.end());
        // The columns' samples may miss a key's own value: a ramp peaks at its key.
        for (const Keyframe &key : track.keys)
        {
            if (key.row >= from && key.row <= to)
            {
                low = std::min(low, static_cast<double>(key.value));
                high = std::max(high, static_cast<double>(key.value));
            }
        }
        // If the range is infinite or NaN, both labels read 0 and any non-finite sample is drawn
        // mid-lane.
        if (!std::isfinite(high - low))
            low = high = 0.0;
        const std::string range =
            RangeEndLabel(track, low, high - low) + " to " + RangeEndLabel(track, high, high - low);
        picture.Text(left - 8, top + 16, range, kFaint, 8.0, Picture::Align::Right);
        // The lane's lowest value sits 4 pixels above its bottom, its highest 4 below its top.
        const double span = high - low > 1e-12 ? high - low : 1.0;
        const double middle = high - low > 1e-12 ? 0.0 : 0.5;
        std::vector<double> xs(values.size()), ys(values.size());
        for (size_t c = 0; c < values.size(); ++c)
        {
            xs[c] = left + static_cast<double>(c) + 0.5;
            const double share = std::isfinite(values[c]) ? (values[c] - low) / span + middle : 0.5;
            // share 0 lands 4 pixels above the lane's bottom and share 1 lands 4 below its top; in
            // a 30-pixel lane y runs from top + 26 to top + 4.
            ys[c] = top + kTimelineLane - 4 - share * (kTimelineLane - 8);
        }
        picture.Polyline(xs.data(), ys.data(), static_cast<int>(xs.size()), kCurve, 1.5);
        for (const Keyframe &key : track.keys)
        {
            // Each key in view gets a 3-pixel tick on the lane's bottom edge; keys outside the
            // plot columns are skipped.
            const double x = std::floor(xOfRow(key.row));
            if (x >= left && x < right)
                picture.Fill(x, top + kTimelineLane - 3, 1, 3, kKey);
        }
    }
    // The footer is right-aligned to the plot's right edge, 18 pixels above the bottom, inside the
    // height reserved for it.
    picture.Text(right, height - 18, "one lane per track, each scaled to its own range; ticks mark keys", kFaint, 9.0,
                 Picture::Align::Right);
    return picture.WritePng(path, error);
}
