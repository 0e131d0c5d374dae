// The key editor's requests on many keys at once (selections, patterns,
// drags) and on what the page draws beside the keys (waveform, values).
#include "EditorServer.h"

#include "EditorHttp.h"
#include "EditorLink.h"
#include "EditorStore.h"
#include "KeyBlocks.h"
#include "SoundtrackLevels.h"
#include "TrackText.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <httplib.h>

namespace kelvane
{

using namespace editorhttp;

namespace
{

// A whole number field within [low, high]; false with the response made.
bool ReadWhole(const json &body, const char *field, int64_t low, int64_t high, int64_t &value,
               httplib::Response &response)
{
    // Any JSON number is read as a double, so 3 and 3.0 both pass, while 2.5, a string or a
    // missing field (NaN) fail the checks below.
    const auto found = body.find(field);
    const double number = found != body.end() && found->is_number() ? found->get<double>() : NAN;
    // With lastRow 999, "from" takes 0 to 999, and a value of 1000 or -1 is refused with the
    // allowed range in the message.
    if (!std::isfinite(number) || std::floor(number) != number || number < static_cast<double>(low) ||
        number > static_cast<double>(high))
    {
        Refuse(response, 400,
               std::string("\"") + field + "\" must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high));
        return false;
    }
    // The checks above put the number in [low, high] with no fraction, so the cast drops nothing.
    value = static_cast<int64_t>(number);
    return true;
}

// A finite number field (default when it is missing); false with the response made.
bool ReadNumber(const json &body, const char *field, double fallback, double &value, httplib::Response &response)
{
    const auto found = body.find(field);
    // An absent or null field takes the fallback. Where the field is required, the caller passes
    // NaN as the fallback and tests for it afterwards.
    if (found == body.end() || found->is_null())
    {
        value = fallback;
        return true;
    }
    // Strings, booleans and infinities are refused here. The value is not bounded otherwise, so
    // callers narrow it further when they need to.
    if (!found->is_number() || !std::isfinite(found->get<double>()))
    {
        Refuse(response, 400, std::string("\"") + field + "\" must be a finite number");
        return false;
    }
    value = found->get<double>();
    return true;
}

// "tracks": a list of names.
bool ReadTracks(const json &body, std::vector<std::string> &tracks, httplib::Response &response)
{
    const auto found = body.find("tracks");
    // A missing, non-list or empty "tracks" is refused, so a block always names at least one
    // track.
    if (found == body.end() || !found->is_array() || found->empty())
    {
        Refuse(response, 400, "\"tracks\" must be a list of track names");
        return false;
    }
    for (const json &name : *found)
    {
        // Each name must pass PlainName. Names are appended in the order given and duplicates are
        // kept; on a refusal, tracks may already hold the earlier names.
        if (!name.is_string() || !PlainName(name.get<std::string>()))
        {
            Refuse(response, 400, "\"tracks\" must be a list of track names");
            return false;
        }
        tracks.push_back(name.get<std::string>());
    }
    return true;
}

// "tracks", "from" and "to" of a block within the music's rows.
bool ReadBlockFields(const json &body, int64_t lastRow, KeyBlock &block, httplib::Response &response)
{
    int64_t from = 0, to = 0;
    // "to" is read after "from" so that its lower bound can be from + 1, which keeps every block
    // at least one row long. With lastRow 999 and from 10, "to" may run from 11 to 1000, one past
    // the block's last row.
    if (!ReadTracks(body, block.tracks, response) || !ReadWhole(body, "from", 0, lastRow, from, response) ||
        !ReadWhole(body, "to", from + 1, lastRow + 1, to, response))
        return false;
    block.from = static_cast<int32_t>(from);
    block.to = static_cast<int32_t>(to);
    return true;
}

bool ReadInterpolationField(const json &body, KeyInterpolation &interpolation, httplib::Response &response)
{
    std::string name, error;
    // The field is required here, since ReadString refuses a missing one. Its name must be one
    // ReadInterpolation accepts, and that function's error becomes the text of the 400.
    if (!ReadString(body, "interpolation", name, response))
        return false;
    if (!ReadInterpolation(name, interpolation, error))
    {
        Refuse(response, 400, error);
        return false;
    }
    return true;
}

// A key of a request: {"row", "value", "interpolation"}, its row within
// [0, lastRow]. Without an interpolation, interpolated is set false when
// given (the caller picks one), or it is refused.
bool ReadKey(const json &item, int64_t lastRow, Keyframe &key, httplib::Response &response,
             bool *interpolated = nullptr)
{
    // Items that are not objects are refused before any field is looked up.
    if (!item.is_object())
    {
        Refuse(response, 400, "a key must be an object {\"row\", \"value\", \"interpolation\"}");
        return false;
    }
    double value = 0.0;
    // A missing value falls back to NaN, so the finiteness test below refuses it along with
    // infinities.
    if (!ReadRowField(item, lastRow, key.row, response) || !ReadNumber(item, "value", NAN, value, response))
        return false;
    const auto interpolation = item.find("interpolation");
    // A null interpolation counts as not given. With a pointer, the caller learns whether one was
    // given and the field is optional; without one (as Paste calls it), the field is read and so
    // is required.
    const bool given = interpolation != item.end() && !interpolation->is_null();
    if (interpolated != nullptr)
        *interpolated = given;
    if ((given || interpolated == nullptr) && !ReadInterpolationField(item, key.interpolation, response))
        return false;
    // A double above FLT_MAX, such as 1e39, cannot survive the float cast below, so it is refused;
    // smaller values are rounded to the nearest float.
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    {
        Refuse(response, 400, "a key's \"value\" must be a finite number that fits a 32-bit float");
        return false;
    }
    key.value = static_cast<float>(value);
    return true;
}

json KeyJson(const Keyframe &key)
{
    // Writes the same three fields ReadKey reads, the value through JsonValue and the
    // interpolation by its name.
    return {{"row", key.row}, {"value", JsonValue(key.value)}, {"interpolation", InterpolationName(key.interpolation)}};
}

// A whole number query parameter within [low, high], or fallback when it is missing.
bool QueryWhole(const httplib::Request &request, const char *name, int64_t low, int64_t high, int64_t fallback,
                int64_t &value, httplib::Response &response)
{
    // An absent parameter takes the fallback, which each caller chooses inside or at the edge of
    // the range.
    if (!request.has_param(name))
    {
        value = fallback;
        return true;
    }
    const std::string text = request.get_param_value(name);
    char *end = nullptr;
    // Only base 10 is read, and the end pointer must reach the end of the string, so "12x" is
    // refused. Text beyond the range of long long saturates and then fails the bounds.
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || number < low || number > high)
    {
        Refuse(response, 400,
               std::string("\"") + name + "\" must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high));
        return false;
    }
    value = number;
    return true;
}

} // namespace

void EditorServer::Change(httplib::Response &response, const std::shared_ptr<EditorStore> &store,
                          const std::string &version, const EditorStore::Edit &edit)
{
    // Without a store the text must first be made through POST /api/tracks-text, so this is a 409
    // and not a 400.
    if (!store)
    {
        Refuse(response, 409, "\"kelvane.demo\" names no tracks' text yet: create it first (POST /api/tracks-text)");
        return;
    }
    // The store treats an empty version as whatever is on disk, so edits made through here must
    // always name one.
    if (version.empty())
    {
        Refuse(response, 400, "\"version\" is missing (the text's version from GET /api/show)");
        return;
    }
    // The store reads, checks the version, parses, edits and writes under its own lock, and its
    // status is passed on as the HTTP status.
    const EditorStore::Result result = store->Change(version, edit);
    if (result.status != 200)
    {
        Refuse(response, result.status, result.error);
        return;
    }
    // The link is woken only after a write that succeeded.
    link_.Wake();
    Reply(response, 200, json{{"version", result.version}});
}

void EditorServer::EditKeys(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::string version;
    if (!ReadBody(request, response, body) || !ReadString(body, "version", version, response))
        return;
    // The show state is taken once here, so every change in this request is checked against the
    // same lastRow.
    const EditorShowState state = link_.State();
    const int64_t lastRow = LastRow(state);
    const auto changes = body.find("changes");
    if (changes == body.end() || !changes->is_array() || changes->empty())
    {
        Refuse(response, 400, "\"changes\" must be a list of keys to set or remove");
        return;
    }
    std::vector<KeyChange> list;
    std::vector<bool> interpolated;
    for (const json &item : *changes)
    {
        KeyChange change;
        bool given = true;
        if (!item.is_object() || !ReadString(item, "track", change.track, response))
            return;
        const auto remove = item.find("remove");
        // Only a boolean true removes a key; a missing or non-boolean "remove" makes the item a
        // key to set. A removal needs only a row, while a set needs a whole key.
        change.remove = remove != item.end() && remove->is_boolean() && remove->get<bool>();
        if (change.remove ? !ReadRowField(item, lastRow, change.key.row, response)
                          : !ReadKey(item, lastRow, change.key, response, &given))
            return;
        list.push_back(change);
        interpolated.push_back(given);
    }
    const std::shared_ptr<EditorStore> store = Store();
    std::string text, current, error;
    // The text is read here, outside the store's lock, only for the checks below. If it cannot be
    // read the checks are skipped, and Change then reports the store's own error.
    if (store && store->Read(text, current, error))
    {
        std::vector<std::string> problems;
        const std::vector<TextTrack> parsed = ParseTrackText(text, problems);
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Every track must be known, and KnownTrack makes the response when one is not. A key
            // given without an interpolation takes the one DefaultInterpolation picks for its
            // track and row in the current text.
            if (!KnownTrack(list[i].track, parsed, state, response))
                return;
            // As PUT /api/keys.
            if (!interpolated[i])
                list[i].key.interpolation = DefaultInterpolation(parsed, list[i].track, list[i].key.row);
        }
    }
    // The lambda captures list and lastRow by reference. Change calls it before returning, so both
    // are still alive when it runs.
    Change(response, store, version, [&](const std::string &text, std::string &out, std::string &error) {
        return ApplyKeyChanges(text, list, lastRow, out, error);
    });
}

void EditorServer::GetBlock(const httplib::Request &request, httplib::Response &response)
{
    const std::shared_ptr<EditorStore> store = Store();
    const EditorShowState state = link_.State();
    const int64_t lastRow = LastRow(state);
    KeyBlock block;
    int64_t from = 0, to = 0;
    // Each repeated "track" query parameter adds one track, in the order given.
    for (size_t i = 0; i < request.get_param_value_count("track"); ++i)
        block.tracks.push_back(request.get_param_value("track", i));
    // A missing "to" defaults to from + 1, a single row. With lastRow 999 and from 990, "to" may
    // run from 991 to 1000.
    if (!QueryWhole(request, "from", 0, lastRow, 0, from, response) ||
        !QueryWhole(request, "to", from + 1, lastRow + 1, from + 1, to, response))
        return;
    block.from = static_cast<int32_t>(from);
    block.to = static_cast<int32_t>(to);
    std::string text, version, error;
    // A missing store is a 409, and a file that cannot be read is a 500 carrying the store's
    // error.
    if (!store || !store->Read(text, version, error))
    {
        Refuse(response, store ? 500 : 409, store ? error : "\"kelvane.demo\" names no tracks' text yet");
        return;
    }
    std::vector<std::vector<Keyframe>> keys;
    if (!ReadBlock(text, block, keys, error))
    {
        Refuse(response, 400, error);
        return;
    }
    json tracks = json::array();
    // Each list of keys is paired by index with the track requested at the same position.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        json list = json::array();
        for (const Keyframe &key : keys[i])
            list.push_back(KeyJson(key));
        tracks.push_back({{"name", block.tracks[i]}, {"keys", list}});
    }
    // "rows" is the block's length: from 16 to 32 gives 16.
    Reply(response, 200, json{{"version", version}, {"rows", block.to - block.from}, {"tracks", tracks}});
}

void EditorServer::EditBlockRequest(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::string version, action;
    if (!ReadBody(request, response, body) || !ReadString(body, "version", version, response) ||
        !ReadString(body, "action", action, response))
        return;
    const int64_t lastRow = LastRow(link_.State());
    KeyBlock block;
    if (!ReadBlockFields(body, lastRow, block, response))
        return;
    // The action chooses the kind of BlockEdit and which extra fields are read. Unknown actions
    // are refused before the store is touched.
    BlockEdit edit;
    if (action == "delete")
        edit.kind = BlockEdit::Kind::Remove;
    else if (action == "move")
    {
        edit.kind = BlockEdit::Kind::Move;
        // A move of at most lastRow rows in either direction: with lastRow 999, "by" takes -999 to
        // 999.
        if (!ReadWhole(body, "by", -lastRow, lastRow, edit.by, response))
            return;
    }
    else if (action == "values")
    {
        edit.kind = BlockEdit::Kind::Values;
        // A missing scale and offset take 1 and 0.
        if (!ReadNumber(body, "scale", 1.0, edit.scale, response) ||
            !ReadNumber(body, "offset", 0.0, edit.offset, response))
            return;
    }
    else if (action == "interpolation")
    {
        edit.kind = BlockEdit::Kind::Interpolation;
        if (!ReadInterpolationField(body, edit.interpolation, response))
            return;
    }
    else
    {
        Refuse(response, 400, "\"action\" must be delete, move, values or interpolation");
        return;
    }
    ChangeBlock(response, version, block, edit, lastRow);
}

void EditorServer::ChangeBlock(httplib::Response &response, const std::string &version, const KeyBlock &block,
                               const BlockEdit &edit, int64_t lastRow)
{
    // The lambda holds block and edit by reference, which is sound because Change runs it before
    // returning.
    Change(response, Store(), version, [&](const std::string &text, std::string &out, std::string &error) {
        return EditBlock(text, block, edit, lastRow, out, error);
    });
}

void EditorServer::Repeat(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::string version;
    if (!ReadBody(request, response, body) || !ReadString(body, "version", version, response))
        return;
    const int64_t lastRow = LastRow(link_.State());
    KeyBlock block;
    BlockEdit edit;
    edit.kind = BlockEdit::Kind::Repeat;
    // The block's fields are read first. "every" runs from 1 to lastRow and "times" from 1 to
    // 10000, and both must be whole.
    if (!ReadBlockFields(body, lastRow, block, response) ||
        !ReadWhole(body, "every", 1, lastRow, edit.every, response) ||
        !ReadWhole(body, "times", 1, 10000, edit.times, response))
        return;
    ChangeBlock(response, version, block, edit, lastRow);
}

void EditorServer::Paste(const httplib::Request &request, httplib::Response &response)
{
    json body;
    std::string version;
    if (!ReadBody(request, response, body) || !ReadString(body, "version", version, response))
        return;
    const EditorShowState state = link_.State();
    const int64_t lastRow = LastRow(state);
    int64_t at = 0, rows = 0;
    // "at" is where the paste starts, in [0, lastRow]; "rows" is its length, from 1 up to the
    // music's whole length of lastRow + 1.
    if (!ReadWhole(body, "at", 0, lastRow, at, response) || !ReadWhole(body, "rows", 1, lastRow + 1, rows, response))
        return;
    const auto tracks = body.find("tracks");
    if (tracks == body.end() || !tracks->is_array() || tracks->empty())
    {
        Refuse(response, 400, "\"tracks\" must be a list of {\"name\", \"keys\"}");
        return;
    }
    std::vector<std::string> names;
    std::vector<std::vector<Keyframe>> keys;
    for (const json &track : *tracks)
    {
        std::string name;
        // The keys are looked up only for objects. For anything else list is end(), and the
        // is_object test on the next line returns.
        const auto list = track.is_object() ? track.find("keys") : track.end();
        if (!track.is_object() || !ReadString(track, "name", name, response))
            return;
        if (list == track.end() || !list->is_array())
        {
            Refuse(response, 400, "\"tracks\" must be a list of {\"name\", \"keys\"}");
            return;
        }
        std::vector<Keyframe> pasted;
        for (const json &item : *list)
        {
            Keyframe key;
            // Rows of pasted keys are relative to the paste, so with rows 16 they must be 0 to 15.
            // No pointer is passed, so each key must give its interpolation.
            if (!ReadKey(item, rows - 1, key, response))
                return;
            pasted.push_back(key);
        }
        names.push_back(name);
        keys.push_back(pasted);
    }
    const std::shared_ptr<EditorStore> store = Store();
    std::string text, current, error;
    // As in EditKeys, names are checked against the text only when it can be read; a missing store
    // is left for Change to refuse.
    if (store && store->Read(text, current, error))
    {
        std::vector<std::string> problems;
        const std::vector<TextTrack> parsed = ParseTrackText(text, problems);
        for (const std::string &name : names)
            if (!KnownTrack(name, parsed, state, response))
                return;
    }
    Change(response, store, version, [&](const std::string &text, std::string &out, std::string &error) {
        return PasteKeys(text, names, keys, static_cast<int32_t>(at), static_cast<int32_t>(rows), lastRow, out, error);
    });
}

void EditorServer::Waveform(const httplib::Request &request, httplib::Response &response)
{
    const EditorShowState state = link_.State();
    const int64_t lastRow = LastRow(state);
    // "to" may be anything up to INT32_MAX and defaults to the music's end. A missing rowsPerLine
    // gives one line per row.
    int64_t from = 0, to = 0, perLine = 0;
    // Lines past the music's end are left out.
    if (!QueryWhole(request, "from", 0, lastRow, 0, from, response) ||
        !QueryWhole(request, "to", from + 1, INT32_MAX, lastRow + 1, to, response) ||
        !QueryWhole(request, "rowsPerLine", 1, 1024, 1, perLine, response))
        return;
    // The clamp comes after the read: with lastRow 999, a request for to 5000 gets lines up to
    // 1000. Because from is at most lastRow, "to" stays above from.
    to = std::min(to, lastRow + 1);
    if (levels_ == nullptr)
    {
        Refuse(response, 404, "the show has no soundtrack to draw");
        return;
    }
    // The page asks again a moment later.
    if (!levels_->Ready())
    {
        Refuse(response, 503, "the soundtrack is still being measured");
        return;
    }
    // A tempo or length that is zero, negative or NaN fails these tests, because comparisons with
    // NaN are false.
    if (!(state.tempo > 0.0f) || !(state.lengthSeconds > 0.0))
    {
        Refuse(response, 503, "the show is still loading (its tempo and length are not known yet)");
        return;
    }
    // Rows per second from beats per minute: 120 beats a minute is 2 beats a second, each of
    // kRowsPerBeat rows.
    const double rowsPerSecond = state.tempo > 0.0f ? state.tempo / 60.0 * kRowsPerBeat : 0.0;
    json peak = json::array(), rms = json::array();
    // Each line's peak and rms are rounded to three decimals: 0.12345 becomes 123.45 when scaled,
    // rounds to 123, and is sent as 0.123.
    for (const SoundtrackLevels::Line &line : levels_->Lines(rowsPerSecond, from, to, perLine))
    {
        // Three decimals are finer than any pixel of the strip.
        peak.push_back(std::round(line.peak * 1000.0f) / 1000.0);
        rms.push_back(std::round(line.rms * 1000.0f) / 1000.0);
    }
    Reply(response, 200,
          json{{"peak", peak},
               {"rms", rms},
               {"onsets", levels_->OnsetRows(rowsPerSecond, from, to)},
               {"measuredIn", std::round(levels_->Milliseconds())}});
}

void EditorServer::Values(const httplib::Request &request, httplib::Response &response)
{
    const EditorShowState state = link_.State();
    const int64_t lastRow = LastRow(state);
    int64_t from = 0, to = 0, steps = 0;
    const std::string track = request.get_param_value("track");
    // Unlike the waveform, "to" may equal from here, which gives empty lists.
    if (!QueryWhole(request, "from", 0, lastRow, 0, from, response) ||
        !QueryWhole(request, "to", from, INT32_MAX, lastRow + 1, to, response) ||
        !QueryWhole(request, "stepsPerRow", 1, 64, 1, steps, response))
        return;
    to = std::min(to, lastRow + 1);
    // Caps the number of samples per request. 1000 rows at 64 steps is 64000 and passes; 20000
    // rows at 64 steps is 1280000 and is refused.
    if ((to - from) * steps > 1000000)
    {
        Refuse(response, 400, "at most 1000000 values at once");
        return;
    }
    const std::shared_ptr<EditorStore> store = Store();
    std::string text, version, error;
    if (!store || !store->Read(text, version, error))
    {
        Refuse(response, store ? 500 : 409, store ? error : "\"kelvane.demo\" names no tracks' text yet");
        return;
    }
    std::vector<std::string> problems;
    SyncTrack evaluated;
    // If several tracks share the name, the last one's keys are used. If none matches, evaluated
    // keeps no keys.
    for (const TextTrack &candidate : ParseTrackText(text, problems))
        if (candidate.name == track)
            evaluated.keys = candidate.keys;
    // A text with any problem is refused with its first problem, prefixed by the file's path, even
    // when the requested track itself reads.
    if (!problems.empty())
    {
        Refuse(response, 409, store->Path() + ":" + problems.front());
        return;
    }
    json rows = json::array(), values = json::array();
    // Samples are 1/steps rows apart. With from 10, to 12 and steps 4, i runs from 40 to 47,
    // giving rows 10, 10.25 … 11.75; "to" itself is not sampled.
    for (int64_t i = from * steps; i < to * steps; ++i)
    {
        const double row = static_cast<double>(i) / static_cast<double>(steps);
        rows.push_back(row);
        // As the player's bound floats receive it.
        values.push_back(RoundTrackValue(EvaluateTrack(evaluated, row)));
    }
    Reply(response, 200, json{{"version", version}, {"track", track}, {"rows", rows}, {"values", values}});
}

} // namespace kelvane
