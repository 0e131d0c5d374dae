/*
 * Edits many keys of the tracks' text at once. Each entry point parses the text into a map from
 * track name to keys by row, checks its inputs, and builds the key maps wanted for the tracks it
 * touches. Rewrite then compares old and wanted maps and edits only the lines that differ, through
 * RemoveKeyFromText and SetKeyInText. Every edit works on a copy and swaps into out only at the
 * end, so any failure leaves out as it was.
 */
#include "KeyBlocks.h"

#include "TrackText.h"
#include "TrackTextEdit.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace kelvane
{

namespace
{

using KeyMap = std::map<int32_t, Keyframe>;

// The keys of every track of the text, by name.
bool ReadTracks(const std::string &text, std::map<std::string, KeyMap> &tracks, std::string &error)
{
    std::vector<std::string> problems;
    // Any parse problem refuses the whole text, and only the first problem is reported.
    const std::vector<TextTrack> parsed = ParseTrackText(text, problems);
    if (!problems.empty())
    {
        error = problems.front();
        return false;
    }
    for (const TextTrack &track : parsed)
    {
        // A track named twice merges into one map; a later key on the same row replaces the
        // earlier one.
        KeyMap &keys = tracks[track.name];
        for (const Keyframe &key : track.keys)
            keys[key.row] = key;
    }
    return true;
}

bool SameKey(const Keyframe &a, const Keyframe &b)
{
    // Keys equal in row, value and interpolation need no rewrite, so their lines keep their
    // original form.
    return a.row == b.row && a.value == b.value && a.interpolation == b.interpolation;
}

// Rewrites the text so that each track named in wanted has exactly those keys.
bool Rewrite(const std::string &text, const std::map<std::string, KeyMap> &before,
             const std::map<std::string, KeyMap> &wanted, std::string &out, std::string &error)
{
    std::string current = text;
    for (const auto &track : wanted)
    {
        // A wanted track absent from before starts with no keys, so every one of its wanted keys
        // is set.
        static const KeyMap kNone;
        const auto found = before.find(track.first);
        const KeyMap &old = found == before.end() ? kNone : found->second;
        // Removals come first: each old key whose row the wanted map lacks. Unchanged keys are
        // then skipped, so only new or differing keys are set.
        for (const auto &key : old)
        {
            if (track.second.count(key.first) != 0)
                continue;
            std::string next;
            if (!RemoveKeyFromText(current, track.first, key.first, next, error))
                return false;
            current.swap(next);
        }
        for (const auto &key : track.second)
        {
            const auto same = old.find(key.first);
            if (same != old.end() && SameKey(same->second, key.second))
                continue;
            std::string next;
            if (!SetKeyInText(current, track.first, key.second, next, error))
                return false;
            current.swap(next);
        }
    }
    out.swap(current);
    return true;
}

bool InRows(int64_t row, int64_t lastRow, std::string &error)
{
    // With lastRow 255, row 255 is accepted, while 256 and -1 are refused.
    if (row >= 0 && row <= lastRow)
        return true;
    error = "a key would land on row " + std::to_string(row) + ", outside the music's rows (0 to " +
            std::to_string(lastRow) + ")";
    return false;
}

bool CheckBlock(const KeyBlock &block, const std::map<std::string, KeyMap> &tracks, std::string &error)
{
    if (block.tracks.empty())
    {
        error = "the block names no tracks";
        return false;
    }
    // The rows are half-open: from 4 to 4 holds none, and a negative from is refused.
    if (block.from < 0 || block.to <= block.from)
    {
        error = "the block's rows [" + std::to_string(block.from) + ", " + std::to_string(block.to) + ") hold none";
        return false;
    }
    for (const std::string &name : block.tracks)
    {
        if (tracks.count(name) == 0)
        {
            error = "\"" + name + "\" is not a track of the text";
            return false;
        }
    }
    return true;
}

// The keys of a track in [from, to).
KeyMap Within(const KeyMap &keys, int64_t from, int64_t to)
{
    KeyMap within;
    // from is clamped before the cast so the cast cannot wrap, and to is compared in 64 bits. A to
    // above INT32_MAX therefore runs to the map's end.
    for (auto key = keys.lower_bound(static_cast<int32_t>(std::max<int64_t>(from, INT32_MIN)));
         key != keys.end() && key->first < to; ++key)
        within.insert(*key);
    return within;
}

void Erase(KeyMap &keys, int64_t from, int64_t to)
{
    // erase returns the following iterator, so the loop advances without invalidating it.
    for (auto key = keys.lower_bound(static_cast<int32_t>(std::max<int64_t>(from, INT32_MIN)));
         key != keys.end() && key->first < to;)
        key = keys.erase(key);
}

// Puts keys shifted by `by` rows into target, over what is there.
bool Place(KeyMap &target, const KeyMap &keys, int64_t by, int64_t lastRow, std::string &error)
{
    for (const auto &key : keys)
    {
        // The row is summed in 64 bits so a large shift cannot wrap before InRows refuses it. A
        // refusal may leave target half filled, but every caller then returns false and drops it.
        const int64_t row = key.first + by;
        if (!InRows(row, lastRow, error))
            return false;
        Keyframe moved = key.second;
        moved.row = static_cast<int32_t>(row);
        target[moved.row] = moved;
    }
    return true;
}

} // namespace

bool ReadBlock(const std::string &text, const KeyBlock &block, std::vector<std::vector<Keyframe>> &keys,
               std::string &error)
{
    std::map<std::string, KeyMap> tracks;
    if (!ReadTracks(text, tracks, error) || !CheckBlock(block, tracks, error))
        return false;
    // The output is cleared only after the checks pass, so a failure leaves the caller's lists as
    // they were.
    keys.clear();
    for (const std::string &name : block.tracks)
    {
        std::vector<Keyframe> list;
        // CheckBlock has made sure the track exists. For a block from row 16, a key at row 20
        // comes out as row 4.
        for (const auto &key : Within(tracks[name], block.from, block.to))
        {
            Keyframe relative = key.second;
            relative.row -= block.from;
            list.push_back(relative);
        }
        keys.push_back(list);
    }
    return true;
}

bool ApplyKeyChanges(const std::string &text, const std::vector<KeyChange> &changes, int64_t lastRow, std::string &out,
                     std::string &error)
{
    std::map<std::string, KeyMap> before;
    if (!ReadTracks(text, before, error))
        return false;
    std::map<std::string, KeyMap> wanted;
    for (const KeyChange &change : changes)
    {
        // Rows are checked even for removals. Changes apply in order to a copy seeded from before,
        // so a drag that removes row 8 and then sets row 12 works.
        if (!InRows(change.key.row, lastRow, error))
            return false;
        auto found = wanted.find(change.track);
        if (found == wanted.end())
        {
            const auto old = before.find(change.track);
            found = wanted.emplace(change.track, old == before.end() ? KeyMap() : old->second).first;
        }
        if (change.remove)
        {
            // Removing a row that holds no key fails the whole batch.
            if (found->second.erase(change.key.row) == 0)
            {
                error = "\"" + change.track + "\" has no key at row " + std::to_string(change.key.row);
                return false;
            }
        }
        else
            found->second[change.key.row] = change.key;
    }
    return Rewrite(text, before, wanted, out, error);
}

bool EditBlock(const std::string &text, const KeyBlock &block, const BlockEdit &edit, int64_t lastRow, std::string &out,
               std::string &error)
{
    std::map<std::string, KeyMap> before;
    if (!ReadTracks(text, before, error) || !CheckBlock(block, before, error))
        return false;
    // times is capped at 10000, which bounds the loop and the number of placed keys.
    if (edit.kind == BlockEdit::Kind::Repeat && (edit.every <= 0 || edit.times <= 0 || edit.times > 10000))
    {
        error = "a repeat needs \"every\" above 0 rows and \"times\" from 1 to 10000";
        return false;
    }
    std::map<std::string, KeyMap> wanted;
    for (const std::string &name : block.tracks)
    {
        // selected is taken before any erase, so Move and Repeat place the block's original keys.
        KeyMap keys = before[name];
        const KeyMap selected = Within(keys, block.from, block.to);
        switch (edit.kind)
        {
        case BlockEdit::Kind::Remove:
            Erase(keys, block.from, block.to);
            break;
        case BlockEdit::Kind::Move:
            Erase(keys, block.from, block.to);
            // For a block [8, 16) moved by 4, rows 8 to 15 and 12 to 19 are cleared, then the old
            // keys land on 12 to 19.
            Erase(keys, block.from + edit.by, block.to + edit.by);
            if (!Place(keys, selected, edit.by, lastRow, error))
                return false;
            break;
        case BlockEdit::Kind::Values:
            for (const auto &key : selected)
            {
                // The value is computed in double so a result beyond float range is caught. For
                // example, value 2 with scale 3 and offset -1 gives 5.
                const double value = static_cast<double>(key.second.value) * edit.scale + edit.offset;
                if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
                {
                    char shown[32];
                    std::snprintf(shown, sizeof(shown), "%.9g", value);
                    error = "\"" + name + "\" at row " + std::to_string(key.first) + " would be " + shown +
                            ", not a finite number that fits a 32-bit float";
                    return false;
                }
                keys[key.first].value = static_cast<float>(value);
            }
            break;
        case BlockEdit::Kind::Interpolation:
            for (const auto &key : selected)
                keys[key.first].interpolation = edit.interpolation;
            break;
        case BlockEdit::Kind::Repeat:
            for (int64_t copy = 1; copy <= edit.times; ++copy)
            {
                // For a block [0, 8) with every 16 and times 2, rows 16 to 23 and 32 to 39 are
                // cleared and refilled. The block itself stays.
                const int64_t by = copy * edit.every;
                Erase(keys, block.from + by, block.to + by);
                if (!Place(keys, selected, by, lastRow, error))
                    return false;
            }
            break;
        }
        wanted[name] = keys;
    }
    return Rewrite(text, before, wanted, out, error);
}

bool PasteKeys(const std::string &text, const std::vector<std::string> &tracks,
               const std::vector<std::vector<Keyframe>> &keys, int32_t at, int32_t rows, int64_t lastRow,
               std::string &out, std::string &error)
{
    std::map<std::string, KeyMap> before;
    if (!ReadTracks(text, before, error))
        return false;
    if (tracks.size() != keys.size() || rows <= 0)
    {
        error = "a paste needs one list of keys per track and rows above 0";
        return false;
    }
    std::map<std::string, KeyMap> wanted;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto old = before.find(tracks[i]);
        KeyMap target = old == before.end() ? KeyMap() : old->second;
        // The target range is cleared even when a track's pasted list is empty, so those rows end
        // up holding nothing.
        Erase(target, at, static_cast<int64_t>(at) + rows);
        KeyMap pasted;
        for (const Keyframe &key : keys[i])
        {
            // Pasted rows are relative and must lie within [0, rows).
            if (key.row < 0 || key.row >= rows)
            {
                error = "a pasted key's row " + std::to_string(key.row) + " lies outside its " + std::to_string(rows) +
                        " rows";
                return false;
            }
            pasted[key.row] = key;
        }
        // Place shifts each key by at and refuses any key that lands past lastRow.
        if (!Place(target, pasted, at, lastRow, error))
            return false;
        wanted[tracks[i]] = target;
    }
    return Rewrite(text, before, wanted, out, error);
}

} // namespace kelvane
