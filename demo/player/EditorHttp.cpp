/*
 * Helpers the editor's request handlers call to answer in JSON and to read request fields. Each
 * reader makes the error response itself and returns false, so a handler can simply return. The
 * track check combines the names the show binds, which must be sorted for the binary search, with
 * the names of the tracks parsed from the text. Row limits come from LastRow, which turns the
 * show's tempo and music length into a row count at kRowsPerBeat rows a beat.
 */
#include "EditorHttp.h"

#include "Numbers.h"
#include "scene/NearestName.h"

#include <algorithm>

#include <charconv>
#include <cmath>
#include <cstdio>

#include <httplib.h>

namespace kelvane
{
namespace editorhttp
{

void Reply(httplib::Response &response, int status, const json &body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response &response, int status, const std::string &message)
{
    Reply(response, status, json{{"error", message}});
}

// The body as a JSON object; false with the response made.
bool ReadBody(const httplib::Request &request, httplib::Response &response, json &body)
{
    // Parsing with exceptions off gives a discarded value on malformed input instead of throwing,
    // so a bad body becomes a 400 answer.
    body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
    {
        Refuse(response, 400, "the body is not a JSON object");
        return false;
    }
    return true;
}

// An optional string field; false with the response made when it is there but no string.
bool ReadString(const json &body, const char *field, std::string &value, httplib::Response &response)
{
    const auto found = body.find(field);
    // A field that is absent or null leaves value untouched, so the caller's default stands.
    if (found == body.end() || found->is_null())
        return true;
    if (!found->is_string())
    {
        Refuse(response, 400, std::string("\"") + field + "\" must be a string");
        return false;
    }
    value = found->get<std::string>();
    return true;
}

bool ReadRowField(const json &body, int64_t maxRow, int32_t &row, httplib::Response &response)
{
    const auto found = body.find("row");
    if (found == body.end() || !found->is_number())
    {
        Refuse(response, 400, "\"row\" must be a whole number");
        return false;
    }
    // Reading as a double accepts 3 and 3.0 alike; the floor check then turns away 2.5.
    const double number = found->get<double>();
    if (!std::isfinite(number) || std::floor(number) != number)
    {
        Refuse(response, 400, "\"row\" must be a whole number");
        return false;
    }
    if (number < 0.0 || number > static_cast<double>(maxRow))
    {
        // A whole number, written as one (257, not 257.0).
        char shown[32];
        std::snprintf(shown, sizeof(shown), "%.17g", number);
        Refuse(response, 400, std::string("row ") + shown + " is out of range (0 to " + std::to_string(maxRow) + ")");
        return false;
    }
    // The range check above keeps number within 0 to maxRow before the narrowing cast.
    row = static_cast<int32_t>(number);
    return true;
}

// A name that may stand between the text form's quotes as it is and could be
// a track: printable, without quotes, backslashes or slashes.
bool PlainName(const std::string &name)
{
    if (name.empty() || name.size() > kMaxNameBytes)
        return false;
    for (const char c : name)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Control bytes below 0x20 and DEL fail, while bytes of 0x80 and above pass, so UTF-8
        // names are accepted.
        if (byte < 0x20 || byte == 0x7f || c == '"' || c == '\\' || c == '/')
            return false;
    }
    return true;
}

// A key's value as the text writes it (1.2, not the float's 1.2000000476837158).
double JsonValue(float value)
{
    const std::string text = FormatValue(value);
    // The float is the fallback: if FormatValue's text does not parse, from_chars leaves number as
    // it is.
    double number = value;
    std::from_chars(text.data(), text.data() + text.size(), number);
    return number;
}

bool KnownTrack(const std::string &track, const std::vector<TextTrack> &parsed, const EditorShowState &state,
                httplib::Response &response)
{
    // binary_search relies on bound being sorted, as EditorShowState states.
    bool known = std::binary_search(state.bound.begin(), state.bound.end(), track);
    for (const TextTrack &candidate : parsed)
        known = known || candidate.name == track;
    // A name must be both plain and known: a known name holding a quote or slash is refused with
    // the same message.
    if (PlainName(track) && known)
        return true;
    std::vector<std::string> names = state.bound;
    for (const TextTrack &candidate : parsed)
        names.push_back(candidate.name);
    const std::string nearest = NearestName(track, names);
    Refuse(response, 400,
           "\"" + track + "\" is not a track of this show" +
               (nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)"));
    return false;
}

KeyInterpolation DefaultInterpolation(const std::vector<TextTrack> &parsed, const std::string &track, int32_t row)
{
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    // The last key in list order whose row is at or before row wins. With keys A at row 0 and B at
    // row 16 in that order, row 10 gets A's interpolation and row 20 gets B's. A track without
    // such a key leaves linear.
    for (const TextTrack &candidate : parsed)
        if (candidate.name == track)
            for (const Keyframe &key : candidate.keys)
                if (key.row <= row)
                    interpolation = key.interpolation;
    return interpolation;
}

int64_t LastRow(const EditorShowState &state)
{
    // Example: tempo 120 gives 120 / 60 * 8 = 16 rows a second, so a 90.3-second piece ends at
    // ceil(1444.8) = 1445.
    const double rowsPerSecond = state.tempo > 0.0f ? state.tempo / 60.0 * kRowsPerBeat : 0.0;
    // An unknown length or tempo (zero or less) gives INT32_MAX, so any non-negative row that fits
    // an int32_t passes.
    return state.lengthSeconds > 0.0 && rowsPerSecond > 0.0
               ? static_cast<int64_t>(std::ceil(state.lengthSeconds * rowsPerSecond))
               : INT32_MAX;
}

} // namespace editorhttp
} // namespace kelvane
