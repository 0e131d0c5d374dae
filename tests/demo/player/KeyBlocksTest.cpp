// Edits of many keys at once in the tracks' text: the keys each track ends
// with, only the lines that differ rewritten, and refusals that leave the
// text alone.
#include "KeyBlocks.h"

#include <gtest/gtest.h>

using namespace kelvane;

namespace
{

// Rows are written either as beats or as plain numbers; the cases below show a beat is 8 rows (b1
// is row 8, b2 row 16), so track x holds rows 0, 8 and 16 and track y holds row 0.
const std::string kText = "# The show's tracks.\n"
                          "track \"[a] x\"\n"
                          "    b0      1      hold      # the first\n"
                          "    b1      2      linear\n"
                          "    b2      3      hold\n"
                          "\n"
                          "track \"[a] y\"\n"
                          "    0      5    hold\n";

// Rows 0 to 8 of track x, end not included, so it holds only the b0 key; the values case (end 16
// leaves b2 at 3) shows the end is exclusive.
const KeyBlock kFirstBeat{{"[a] x"}, 0, 8};

// Sets only the kind, so every other field of the edit keeps its default unless a case sets it.
BlockEdit Edit(BlockEdit::Kind kind)
{
    BlockEdit edit;
    edit.kind = kind;
    return edit;
}

TEST(KeyBlocks, EditsOfABlock)
{
    // Moving rows 0..8 by 12 lands b0 at row 12 (b1.5), and the target rows 12..20 lose b2 at row
    // 16, which is how the key it lands on is replaced.
    BlockEdit move = Edit(BlockEdit::Kind::Move);
    move.by = 12;
    BlockEdit back = Edit(BlockEdit::Kind::Move);
    back.by = -9;
    // Each value becomes value * 0.5 + 10, so 1 gives 10.5, 2 gives 11 and 5 gives 12.5; the
    // rewritten number keeps its column where it fits.
    BlockEdit values = Edit(BlockEdit::Kind::Values);
    values.scale = 0.5;
    values.offset = 10;
    BlockEdit interpolation = Edit(BlockEdit::Kind::Interpolation);
    interpolation.interpolation = KeyInterpolation::Smoothstep;
    // Three copies of rows 0..4, 4 rows apart, go to rows 4, 8 and 12, so b1's own key is
    // overwritten and b2 at row 16 stays.
    BlockEdit repeat = Edit(BlockEdit::Kind::Repeat);
    repeat.every = 4;
    repeat.times = 3;
    const struct
    {
        const char *what;
        KeyBlock block;
        BlockEdit edit;
        std::string expected;
    } cases[] = {
        {"removed: the rest stays byte for byte",
         {{"[a] x"}, 8, 17},
         Edit(BlockEdit::Kind::Remove),
         "# The show's tracks.\ntrack \"[a] x\"\n    b0      1      hold      # the first\n\ntrack \"[a] y\"\n"
         "    0      5    hold\n"},
        {"moved onto a key, which it replaces", kFirstBeat, move,
         "# The show's tracks.\ntrack \"[a] x\"\n    b1      2      linear\n    b1.5    1      hold\n\n"
         "track \"[a] y\"\n    0      5    hold\n"},
        {"moved back over the start is refused", {{"[a] x"}, 8, 9}, back, ""},
        {"values scaled and offset; the comment stays",
         {{"[a] x", "[a] y"}, 0, 16},
         values,
         "# The show's tracks.\ntrack \"[a] x\"\n    b0      10.5   hold      # the first\n"
         "    b1      11     linear\n    b2      3      hold\n\ntrack \"[a] y\"\n    0      12.5 hold\n"},
        {"interpolation of every key in the block",
         {{"[a] x"}, 8, 17},
         interpolation,
         "# The show's tracks.\ntrack \"[a] x\"\n    b0      1      hold      # the first\n"
         "    b1      2      smoothstep\n    b2      3      smoothstep\n\ntrack \"[a] y\"\n    0      5    hold\n"},
        {"repeated, each copy over what was there",
         {{"[a] x"}, 0, 4},
         repeat,
         "# The show's tracks.\ntrack \"[a] x\"\n    b0      1      hold      # the first\n    b0.5    1      hold\n"
         "    b1      1      hold\n    b1.5    1      hold\n    b2      3      hold\n\ntrack \"[a] y\"\n"
         "    0      5    hold\n"},
        {"a track the text does not have is refused", {{"[a] z"}, 0, 8}, Edit(BlockEdit::Kind::Remove), ""},
    };
    for (const auto &c : cases)
    {
        // Starting out with a marker proves that a refused edit never writes to out.
        std::string out = "untouched", error;
        // The 100 is the music's last row, which the edit's rows may not pass.
        const bool done = EditBlock(kText, c.block, c.edit, 100, out, error);
        // An empty expected text marks a case that must be refused.
        EXPECT_EQ(done, !c.expected.empty()) << c.what << ": " << error;
        EXPECT_EQ(out, c.expected.empty() ? "untouched" : c.expected) << c.what;
    }
}

TEST(KeyBlocks, RepeatWritesEveryCopyAndStaysInTheMusic)
{
    // A one-beat punch repeated over 20 beats: 40 keys more.
    const std::string punch = "track \"[a] x\"\n    0 1 hold\n    4 0.2 hold\n";
    BlockEdit repeat = Edit(BlockEdit::Kind::Repeat);
    repeat.every = 8;
    repeat.times = 20;
    std::string out, error;
    ASSERT_TRUE(EditBlock(punch, kFirstBeat, repeat, 1000, out, error)) << error;
    std::vector<std::vector<Keyframe>> keys;
    ASSERT_TRUE(ReadBlock(out, KeyBlock{{"[a] x"}, 0, 1000}, keys, error)) << error;
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].size(), 42u);
    // Copies start every 8 rows for 20 times, so the last copy starts at 160 and its second key
    // sits at 164; 21 copies of 2 keys give 42.
    EXPECT_EQ(keys[0].back().row, 164);
    EXPECT_FLOAT_EQ(keys[0].back().value, 0.2f);
    // Past the music's last row: refused, nothing written.
    out = "untouched";
    // With the music ending at row 150, row 164 falls outside and the whole edit is refused.
    EXPECT_FALSE(EditBlock(punch, kFirstBeat, repeat, 150, out, error));
    EXPECT_EQ(out, "untouched");
    EXPECT_NE(error.find("outside the music's rows"), std::string::npos) << error;
}

TEST(KeyBlocks, ValuesThatLeaveTheFloatsAreRefused)
{
    BlockEdit values = Edit(BlockEdit::Kind::Values);
    // Scaling a value of 1 by 1e39 goes past the largest float.
    values.scale = 1e39;
    std::string out = "untouched", error;
    EXPECT_FALSE(EditBlock(kText, kFirstBeat, values, 100, out, error));
    EXPECT_EQ(out, "untouched");
}

TEST(KeyBlocks, ChangesAndPastes)
{
    // A drag: removed at its row, set at another, as one text.
    std::string out, error;
    std::vector<KeyChange> drag(2);
    drag[0].track = "[a] x";
    drag[0].key.row = 8;
    drag[0].remove = true;
    drag[1].track = "[a] x";
    // Row 11 is written as b1.375, 11 / 8 beats, in the track's own beat form.
    drag[1].key = Keyframe{11, 2.5f, KeyInterpolation::Linear};
    ASSERT_TRUE(ApplyKeyChanges(kText, drag, 100, out, error)) << error;
    EXPECT_EQ(out, "# The show's tracks.\ntrack \"[a] x\"\n    b0      1      hold      # the first\n"
                   "    b1.375  2.5    linear\n    b2      3      hold\n\ntrack \"[a] y\"\n    0      5    hold\n");
    // Removing a key that is not there changes nothing.
    drag[0].key.row = 9;
    out = "untouched";
    // The set in drag[1] is valid, but the failed removal refuses the whole list, so no change is
    // applied.
    EXPECT_FALSE(ApplyKeyChanges(kText, drag, 100, out, error));
    EXPECT_EQ(out, "untouched");

    // A clip of two tracks pasted at row 16: what was in its rows goes.
    std::vector<std::vector<Keyframe>> clip;
    ASSERT_TRUE(ReadBlock(kText, KeyBlock{{"[a] x", "[a] y"}, 0, 4}, clip, error)) << error;
    // Clip entries follow the order of the track list given here, so x's keys go to y and y's keys
    // to x; rows 16..20 are cleared first, which replaces b2's value with 5.
    ASSERT_TRUE(PasteKeys(kText, {"[a] y", "[a] x"}, clip, 16, 4, 100, out, error)) << error;
    EXPECT_EQ(out, "# The show's tracks.\ntrack \"[a] x\"\n    b0      1      hold      # the first\n"
                   "    b1      2      linear\n    b2      5      hold\n\ntrack \"[a] y\"\n    0      5    hold\n"
                   "    16     1    hold\n");
    out = "untouched";
    // At row 98 the clip's four rows pass row 100, and only one track is given for a two-track
    // clip; the paste is refused.
    EXPECT_FALSE(PasteKeys(kText, {"[a] y"}, clip, 98, 4, 100, out, error));
    EXPECT_EQ(out, "untouched");
}

} // namespace
