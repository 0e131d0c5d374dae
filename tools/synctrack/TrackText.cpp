/*
 * Reads and writes the line-based track text. ParseTrackText walks the text one line at a time:
 * SplitFields cuts each line into fields, a track line opens a new TextTrack, and each following
 * three-field line becomes a key read by ReadRow, ReadValue and ReadInterpolation. Errors are
 * collected as "N: message" and parsing goes on with the next line, so one pass reports every
 * faulty line. FormatTrackText writes the text back, using escapes from QuoteTrackName that
 * SplitFields decodes.
 */
#include "TrackText.h"

#include "Numbers.h"

#include <cstdio>
#include <map>

namespace
{

const char *const kInterpolationNames[] = {"hold", "linear", "smoothstep", "quadratic"};

bool IsSpace(char c)
{
    // '\n' is not listed because lines are split on it first; '\r' counts as space, so CRLF text
    // reads like LF text.
    return c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits a line into fields separated by white space; a field that starts
// with a double quote runs to the closing one, with \" \\ and \xHH escapes
// decoded. A "#" outside quotes starts a comment.
bool SplitFields(const std::string &line, std::vector<std::string> &fields, std::vector<bool> &quoted,
                 std::string &error)
{
    size_t i = 0;
    while (true)
    {
        while (i < line.size() && IsSpace(line[i]))
            ++i;
        if (i == line.size() || line[i] == '#')
            return true;
        std::string field;
        if (line[i] != '"')
        {
            // An unquoted field stops at space or '#', so "1.5#x" yields the field "1.5" and then
            // a comment.
            while (i < line.size() && !IsSpace(line[i]) && line[i] != '#')
                field += line[i++];
            fields.push_back(field);
            quoted.push_back(false);
            continue;
        }
        ++i;
        bool closed = false;
        while (i < line.size())
        {
            const char c = line[i++];
            if (c == '"')
            {
                closed = true;
                break;
            }
            if (c != '\\')
            {
                field += c;
                continue;
            }
            if (i < line.size() && (line[i] == '"' || line[i] == '\\'))
            {
                field += line[i++];
                continue;
            }
            // \x needs both hex digits, in either case, and gives the byte 16 × first + second;
            // "\x4" at the end of a line is an unknown escape.
            if (i + 3 <= line.size() && line[i] == 'x' && HexDigit(line[i + 1]) >= 0 && HexDigit(line[i + 2]) >= 0)
            {
                field += static_cast<char>(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
                i += 3;
                continue;
            }
            error = "unknown escape in quoted name (expected \\\", \\\\ or \\x and two hex digits)";
            return false;
        }
        if (!closed)
        {
            error = "quoted name has no closing \"";
            return false;
        }
        // A closing quote must be followed by space, '#' or the end of the line.
        if (i < line.size() && !IsSpace(line[i]) && line[i] != '#')
        {
            error = "text right after the closing \" of a name";
            return false;
        }
        fields.push_back(field);
        quoted.push_back(true);
    }
}

// A row for a message, as the author wrote it: "b8 (row 64)", or "row 64".
std::string RowAsWritten(const std::string &token, int32_t row)
{
    // Only a token starting with "b" is echoed as written; plain numbers are reported as the
    // parsed row.
    return token.compare(0, 1, "b") == 0 ? token + " (row " + std::to_string(row) + ")" : "row " + std::to_string(row);
}

std::string Pad(const std::string &text, size_t width)
{
    // There is always at least one space after the text, so an over-long field still stays apart
    // from the next one.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

} // namespace

bool ReadInterpolation(const std::string &token, KeyInterpolation &interpolation, std::string &error)
{
    // The enum's numbers follow the order of kInterpolationNames.
    for (int32_t i = 0; i < 4; ++i)
    {
        if (token == kInterpolationNames[i])
        {
            interpolation = static_cast<KeyInterpolation>(i);
            return true;
        }
    }
    error = "unknown interpolation \"" + token + "\" (expected hold, linear, smoothstep or quadratic)";
    return false;
}

std::string QuoteTrackName(const std::string &name)
{
    std::string out = "\"";
    for (char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Produces exactly the escapes SplitFields decodes: \" and \\, and \xHH for control bytes.
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += c;
        }
        else if (byte < 0x20 || byte == 0x7f)
        {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02X", byte);
            out += escape;
        }
        else
            out += c;
    }
    return out + "\"";
}

std::string InterpolationName(KeyInterpolation interpolation)
{
    const int32_t number = static_cast<int32_t>(interpolation);
    if (number >= 0 && number < 4)
        return kInterpolationNames[number];
    return std::to_string(number);
}

std::vector<TextTrack> ParseTrackText(const std::string &text, std::vector<std::string> &errors)
{
    std::vector<TextTrack> tracks;
    // Maps each name to the line that first defined it; a duplicate is reported but is still added
    // as a track of its own.
    std::map<std::string, int> firstLine;
    // Rows of the current track are checked against its last good key only.
    const Keyframe *last = nullptr;
    std::string lastWritten;
    int number = 0;
    // A UTF-8 byte-order mark, as some editors write, is no part of the first line.
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // A text that ends in '\n' adds no empty last line, since start then equals the size.
        start = end + 1;
        ++number;
        auto fail = [&](const std::string &what) { errors.push_back(std::to_string(number) + ": " + what); };

        std::vector<std::string> fields;
        std::vector<bool> quoted;
        std::string error;
        if (!SplitFields(line, fields, quoted, error))
        {
            fail(error);
            continue;
        }
        if (fields.empty())
            continue;

        // Only an unquoted first field "track" is the keyword; a quoted one goes down the key
        // path.
        if (fields[0] == "track" && !quoted[0])
        {
            if (fields.size() != 2 || !quoted[1])
            {
                fail("expected track and a quoted name, like track \"[CAMERA] x\"");
                continue;
            }
            auto seen = firstLine.emplace(fields[1], number);
            if (!seen.second)
                fail("track \"" + fields[1] + "\" is already defined on line " + std::to_string(seen.first->second));
            tracks.push_back(TextTrack{fields[1], {}, number, {}});
            // Cleared so the new track's first key is not checked against the previous track's
            // keys.
            last = nullptr;
            continue;
        }

        if (tracks.empty())
        {
            fail("a key before the first track line (expected track \"NAME\")");
            continue;
        }
        if (fields.size() != 3)
        {
            fail("expected a key: row, value and interpolation, like 32 1.5 linear");
            continue;
        }
        Keyframe key;
        // The readers short-circuit, so only the first failing field's error is reported.
        if (!ReadRow(fields[0], key.row, error) || !ReadValue(fields[1], key.value, error) ||
            !ReadInterpolation(fields[2], key.interpolation, error))
        {
            fail(error);
            continue;
        }
        // Equal rows are refused too. A refused key is dropped and last stays on the previous good
        // key: for rows 8, 4, 12, row 4 is reported and 12 is still accepted after 8.
        if (last != nullptr && key.row <= last->row)
        {
            fail(RowAsWritten(fields[0], key.row) + " does not come after " + RowAsWritten(lastWritten, last->row) +
                 " (rows must ascend)");
            continue;
        }
        tracks.back().keys.push_back(key);
        tracks.back().keyLines.push_back(number);
        // last is taken again after every push_back and cleared when a track is added, so it
        // always points at the current last key.
        last = &tracks.back().keys.back();
        lastWritten = fields[0];
    }
    return tracks;
}

std::string FormatTrackText(const std::string &name, const std::vector<Keyframe> &keys)
{
    // Rows are written as plain numbers padded to 11 columns and values padded to 15, so keys line
    // up.
    std::string out = "track " + QuoteTrackName(name) + "\n";
    for (const Keyframe &key : keys)
        out += "    " + Pad(std::to_string(key.row), 11) + Pad(FormatValue(key.value), 15) +
               InterpolationName(key.interpolation) + "\n";
    return out;
}
