#pragma once

#include "sync/SyncTrack.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvane
{

// Edits of many keys at once in the tracks' text form (the key editor's
// selections, patterns and drags). Each computes the keys each track must
// have and rewrites only the key lines that differ, as SetKeyInText and
// RemoveKeyFromText do; false with error saying why (out untouched) when
// the text does not read, a track is not in it, or a key would land outside
// rows 0 to lastRow.

// One key set or removed.
struct KeyChange
{
    std::string track;
    Keyframe key{0, 0.0f, KeyInterpolation::Linear};
    bool remove = false;
};

// Rows [from, to) of some tracks.
struct KeyBlock
{
    std::vector<std::string> tracks;
    int32_t from = 0;
    int32_t to = 0;
};

// The keys of a block's tracks within its rows, their rows counted from the
// block's first: one list per track, in the block's order.
bool ReadBlock(const std::string &text, const KeyBlock &block, std::vector<std::vector<Keyframe>> &keys,
               std::string &error);

// Each change in order (a drag: the key removed at its old row, set at the new one).
bool ApplyKeyChanges(const std::string &text, const std::vector<KeyChange> &changes, int64_t lastRow, std::string &out,
                     std::string &error);

// What an edit of a block does to its keys.
struct BlockEdit
{
    enum class Kind
    {
        Remove,        // every key of the block
        Move,          // the keys by `by` rows, replacing what is there
        Values,        // each value times `scale` plus `offset`
        Interpolation, // each key's interpolation
        Repeat,        // `times` copies, each `every` rows after the one before, replacing what is there
    };
    Kind kind = Kind::Remove;
    int64_t by = 0;
    double scale = 1.0;
    double offset = 0.0;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    int64_t every = 0;
    int64_t times = 0;
};
bool EditBlock(const std::string &text, const KeyBlock &block, const BlockEdit &edit, int64_t lastRow, std::string &out,
               std::string &error);

// Pastes keys (rows counted from the paste's first row, one list per track
// of tracks) at row `at`: each track's rows [at, at + rows) hold the pasted
// keys and nothing else.
bool PasteKeys(const std::string &text, const std::vector<std::string> &tracks,
               const std::vector<std::vector<Keyframe>> &keys, int32_t at, int32_t rows, int64_t lastRow,
               std::string &out, std::string &error);

} // namespace kelvane
