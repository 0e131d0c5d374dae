#include "TrackTextEdit.h"

#include "Numbers.h"
#include "TrackText.h"

#include <vector>

namespace kelvane
{

namespace
{

struct Line
{
    size_t start;
    size_t end; // of its text, before "\n"
    bool newline;
};

std::vector<Line> SplitLines(const std::string &text)
{
    std::vector<Line> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back({start, text.size(), false});
            break;
        }
        lines.push_back({start, end, true});
        start = end + 1;
    }
    return lines;
}

std::string LineText(const std::string &text, const Line &line)
{
    return text.substr(line.start, line.end - line.start);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A key line taken apart: indentation, the three fields with the space after
// each, and the comment. A line read by ParseTrackText as a key has no quotes.
struct KeyLine
{
    std::string indent, row, gap1, value, gap2, interpolation, gap3, comment;
    std::string cr; // "\r" of a line that ends in "\r\n"
};

KeyLine TakeApart(std::string line)
{
    KeyLine parts;
    if (!line.empty() && line.back() == '\r')
    {
        parts.cr = "\r";
        line.pop_back();
    }
    size_t i = 0;
    auto blanks = [&](std::string &into) {
        const size_t from = i;
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        into = line.substr(from, i - from);
    };
    auto field = [&](std::string &into) {
        const size_t from = i;
        while (i < line.size() && !IsBlank(line[i]) && line[i] != '#')
            ++i;
        into = line.substr(from, i - from);
    };
    blanks(parts.indent);
    field(parts.row);
    blanks(parts.gap1);
    field(parts.value);
    blanks(parts.gap2);
    field(parts.interpolation);
    blanks(parts.gap3);
    parts.comment = line.substr(i);
    if (parts.comment.empty())
        parts.gap3.clear();
    return parts;
}

// The gap that puts the next field where it stood after a field of the old
// width; a gap holding a tab is kept as it is. At least one space.
std::string Realign(const std::string &gap, size_t oldWidth, size_t newWidth)
{
    if (gap.find('\t') != std::string::npos)
        return gap;
    const size_t column = oldWidth + gap.size();
    return std::string(column > newWidth ? column - newWidth : 1, ' ');
}

// The key written in the layout of the model line; with its comment when asked.
std::string FormatLike(const std::string &model, const Keyframe &key, bool keepComment)
{
    const KeyLine old = TakeApart(model);
    const bool beats = !old.row.empty() && old.row[0] == 'b';
    const std::string row = beats ? BeatText(key.row) : std::to_string(key.row);
    const std::string value = FormatValue(key.value);
    const std::string interpolation = InterpolationName(key.interpolation);
    std::string line = old.indent + row + Realign(old.gap1, old.row.size(), row.size()) + value +
                       Realign(old.gap2, old.value.size(), value.size()) + interpolation;
    if (keepComment && !old.comment.empty())
        line += Realign(old.gap3, old.interpolation.size(), interpolation.size()) + old.comment;
    return line + old.cr;
}

// The layout synctrack dump writes, for a text that has no key line yet.
const char kDefaultModel[] = "    0          0              hold";

struct Located
{
    std::vector<Line> lines;
    std::vector<TextTrack> tracks;
    const TextTrack *track = nullptr;
};

bool Locate(const std::string &text, const std::string &name, Located &found, std::string &error)
{
    std::vector<std::string> errors;
    found.tracks = ParseTrackText(text, errors);
    if (!errors.empty())
    {
        error = errors.front();
        return false;
    }
    found.lines = SplitLines(text);
    for (const TextTrack &track : found.tracks)
        if (track.name == name)
            found.track = &track;
    return true;
}

std::string LineEnd(const std::string &text, const std::vector<Line> &lines)
{
    return !lines.empty() && lines[0].newline && lines[0].end > lines[0].start && text[lines[0].end - 1] == '\r'
               ? "\r\n"
               : "\n";
}

} // namespace

std::string BeatText(int32_t row)
{
    static const char *const kEighths[] = {"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    const int64_t wide = row;
    const int64_t magnitude = wide < 0 ? -wide : wide;
    return std::string(wide < 0 ? "b-" : "b") + std::to_string(magnitude / 8) + kEighths[magnitude % 8];
}

bool SetKeyInText(const std::string &text, const std::string &track, const Keyframe &key, std::string &out,
                  std::string &error)
{
    Located found;
    if (!Locate(text, track, found, error))
        return false;
    const std::vector<Line> &lines = found.lines;

    // A track the text does not have: a section of its own at the end.
    if (found.track == nullptr)
    {
        const std::string eol = LineEnd(text, lines);
        std::string model = kDefaultModel;
        for (const TextTrack &other : found.tracks)
            if (!other.keyLines.empty())
            {
                model = LineText(text, lines[other.keyLines.front() - 1]);
                break;
            }
        out = text;
        if (!out.empty() && out.back() != '\n')
            out += eol;
        if (!lines.empty() && lines.back().end > lines.back().start &&
            !(lines.back().end - lines.back().start == 1 && text[lines.back().start] == '\r'))
            out += eol;
        std::string line = FormatLike(model, key, false);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out += "track " + QuoteTrackName(track) + eol + line + eol;
        return true;
    }

    const TextTrack &section = *found.track;
    size_t after = 0; // keys with a smaller row
    while (after < section.keys.size() && section.keys[after].row < key.row)
        ++after;
    out = text;
    if (after < section.keys.size() && section.keys[after].row == key.row)
    {
        const Line &line = lines[section.keyLines[after] - 1];
        out.replace(line.start, line.end - line.start, FormatLike(LineText(text, line), key, true));
        return true;
    }

    std::string model = kDefaultModel;
    if (after > 0)
        model = LineText(text, lines[section.keyLines[after - 1] - 1]);
    else if (!section.keys.empty())
        model = LineText(text, lines[section.keyLines.front() - 1]);
    else
        for (const TextTrack &other : found.tracks)
            if (!other.keyLines.empty())
            {
                model = LineText(text, lines[other.keyLines.front() - 1]);
                break;
            }
    const std::string eol = LineEnd(text, lines);
    std::string line = FormatLike(model, key, false);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (after == 0 && !section.keys.empty())
    {
        // Before the first key.
        out.insert(lines[section.keyLines.front() - 1].start, line + eol);
        return true;
    }
    const Line &previous = lines[(after > 0 ? section.keyLines[after - 1] : section.line) - 1];
    if (previous.newline)
        out.insert(previous.end + 1, line + eol);
    else
        out.insert(previous.end, eol + line); // the text ends without a line end, and still does
    return true;
}

bool RemoveKeyFromText(const std::string &text, const std::string &track, int32_t row, std::string &out,
                       std::string &error)
{
    Located found;
    if (!Locate(text, track, found, error))
        return false;
    if (found.track == nullptr)
    {
        error = "no track \"" + track + "\" in the text";
        return false;
    }
    const TextTrack &section = *found.track;
    for (size_t k = 0; k < section.keys.size(); ++k)
    {
        if (section.keys[k].row != row)
            continue;
        const Line &line = found.lines[section.keyLines[k] - 1];
        out = text;
        if (line.newline)
            out.erase(line.start, line.end + 1 - line.start);
        else
            out.erase(line.start - 1); // the last line, without a line end: so is the one before it now
        return true;
    }
    error = "track \"" + track + "\" has no key at row " + std::to_string(row);
    return false;
}

} // namespace kelvane
