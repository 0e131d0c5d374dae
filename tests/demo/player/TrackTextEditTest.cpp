// The key editor's edits of the tracks' text: only the lines they change, the
// rest byte for byte; the store's versions, undo and atomic writes.
#include "EditorStore.h"
#include "TrackText.h"
#include "TrackTextEdit.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kelvane;

namespace
{

const std::string kText = "# The show's tracks.\n"
                          "track \"[CAMERA] x\"\n"
                          "    b0      -120      linear      # a slow pan\n"
                          "    b16     150       hold\n"
                          "\n"
                          "# Scenes.\n"
                          "track \"[SCENEID]\"\n"
                          "    0      0    hold\n";

Keyframe Key(int32_t row, float value, KeyInterpolation interpolation)
{
    return Keyframe{row, value, interpolation};
}

struct SetCase
{
    const char *what;
    std::string track;
    Keyframe key;
    std::string expected;
};

TEST(TrackTextEdit, SettingAKeyChangesOnlyItsLine)
{
    // Worked rows: 64 falls between b0 (row 0) and b16 (row 128), so it is written as b8 in the b0
    // line's column widths. 129 is past the last key and is one row off beat 16, so it becomes
    // b16.125. The [SCENEID] track writes plain rows, so row 256 stays "256". A track not yet in
    // the text gets a blank line, its own header and one key at the end, with row 32 written as
    // b4.
    const SetCase cases[] = {
        {"replaces the key at the row, keeping its comment and columns", "[CAMERA] x",
         Key(0, 2.5f, KeyInterpolation::Smoothstep),
         "# The show's tracks.\n"
         "track \"[CAMERA] x\"\n"
         "    b0      2.5       smoothstep  # a slow pan\n"
         "    b16     150       hold\n"
         "\n"
         "# Scenes.\n"
         "track \"[SCENEID]\"\n"
         "    0      0    hold\n"},
        {"inserts between keys in the layout of the key before", "[CAMERA] x",
         Key(64, -3.25f, KeyInterpolation::Linear),
         "# The show's tracks.\n"
         "track \"[CAMERA] x\"\n"
         "    b0      -120      linear      # a slow pan\n"
         "    b8      -3.25     linear\n"
         "    b16     150       hold\n"
         "\n"
         "# Scenes.\n"
         "track \"[SCENEID]\"\n"
         "    0      0    hold\n"},
        {"appends after the last key, a row off the beat in beats", "[CAMERA] x", Key(129, 1, KeyInterpolation::Hold),
         "# The show's tracks.\n"
         "track \"[CAMERA] x\"\n"
         "    b0      -120      linear      # a slow pan\n"
         "    b16     150       hold\n"
         "    b16.125 1         hold\n"
         "\n"
         "# Scenes.\n"
         "track \"[SCENEID]\"\n"
         "    0      0    hold\n"},
        {"rows where the track writes rows", "[SCENEID]", Key(256, 1, KeyInterpolation::Hold),
         kText + "    256    1    hold\n"},
        {"a new track: a section of its own at the end", "[intro] moon.alpha", Key(32, 0.5f, KeyInterpolation::Linear),
         kText + "\ntrack \"[intro] moon.alpha\"\n    b4      0.5       linear\n"},
    };
    // Matching bytes is not enough: each result is parsed again and must give ParseTrackText no
    // errors, so an edit can never leave a text the player cannot read.
    for (const SetCase &c : cases)
    {
        std::string out, error;
        ASSERT_TRUE(SetKeyInText(kText, c.track, c.key, out, error)) << c.what << ": " << error;
        EXPECT_EQ(c.expected, out) << c.what;
        std::vector<std::string> errors;
        ParseTrackText(out, errors);
        EXPECT_TRUE(errors.empty()) << c.what;
    }
}

TEST(TrackTextEdit, KeepsLineEndsAndAFileWithoutTheLastOne)
{
    std::string out, error;
    // An added line takes the file's own line end, "\r\n" here, and replacing row 0 changes only
    // that key's value field.
    const std::string crlf = "track \"a\"\r\n    0  1  hold\r\n";
    ASSERT_TRUE(SetKeyInText(crlf, "a", Key(8, 2, KeyInterpolation::Hold), out, error)) << error;
    EXPECT_EQ("track \"a\"\r\n    0  1  hold\r\n    8  2  hold\r\n", out);
    ASSERT_TRUE(SetKeyInText(crlf, "a", Key(0, 3, KeyInterpolation::Hold), out, error)) << error;
    EXPECT_EQ("track \"a\"\r\n    0  3  hold\r\n", out);

    // With no line end after the last key, the new key goes after a line end added to the old last
    // line, and the new last line again has none; removing that key gives back the original bytes
    // exactly.
    const std::string open = "track \"a\"\n    0  1  hold";
    ASSERT_TRUE(SetKeyInText(open, "a", Key(8, 2, KeyInterpolation::Hold), out, error)) << error;
    EXPECT_EQ("track \"a\"\n    0  1  hold\n    8  2  hold", out);
    // The same string is passed as both the input text and the output, and the call is expected to
    // give the right result that way.
    ASSERT_TRUE(RemoveKeyFromText(out, "a", 8, out, error)) << error;
    EXPECT_EQ(open, out);
}

TEST(TrackTextEdit, RemovingTakesOnlyTheKeyLine)
{
    std::string out, error;
    // Removing the key at row 0 drops its whole line, trailing comment included; the header and
    // the other key stay where they are.
    ASSERT_TRUE(RemoveKeyFromText(kText, "[CAMERA] x", 0, out, error)) << error;
    EXPECT_EQ("# The show's tracks.\n"
              "track \"[CAMERA] x\"\n"
              "    b16     150       hold\n"
              "\n"
              "# Scenes.\n"
              "track \"[SCENEID]\"\n"
              "    0      0    hold\n",
              out);
    // The last key goes, the track stays (it reads 0).
    ASSERT_TRUE(RemoveKeyFromText(kText, "[SCENEID]", 0, out, error)) << error;
    // The expected text is kText cut just before the last key line, so only that line goes and the
    // "track" header stays.
    EXPECT_EQ(kText.substr(0, kText.rfind("    0      0    hold")), out);

    // A track that exists but has no key at that row fails, and the message names both the track
    // and the row.
    EXPECT_FALSE(RemoveKeyFromText(kText, "[SCENEID]", 8, out, error));
    EXPECT_EQ("track \"[SCENEID]\" has no key at row 8", error);
    EXPECT_FALSE(RemoveKeyFromText(kText, "[nothing]", 0, out, error));
}

TEST(TrackTextEdit, ATextThatDoesNotReadIsNotEdited)
{
    std::string out = "untouched", error;
    EXPECT_FALSE(SetKeyInText("track \"a\"\n    b0 two hold\n", "a", Key(0, 1, KeyInterpolation::Hold), out, error));
    EXPECT_EQ("untouched", out);
    EXPECT_EQ(0u, error.find("2: ")) << error;
}

TEST(TrackTextEdit, BeatText)
{
    // BeatText divides the row by 8: 20 rows is b2.5, 1 row is b0.125, -15 is b-1.875. The ends of
    // int32 are covered too: INT32_MAX is 268435455 beats and 7 rows, INT32_MIN is exactly
    // -268435456 beats.
    EXPECT_EQ("b0", BeatText(0));
    EXPECT_EQ("b4", BeatText(32));
    EXPECT_EQ("b2.5", BeatText(20));
    EXPECT_EQ("b0.125", BeatText(1));
    EXPECT_EQ("b-1.875", BeatText(-15));
    EXPECT_EQ("b268435455.875", BeatText(INT32_MAX));
    EXPECT_EQ("b-268435456", BeatText(INT32_MIN));
}

std::string ReadAll(const std::string &path)
{
    // Binary mode means no line ends are translated, so the byte comparisons against the file also
    // cover "\r\n".
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST(EditorStore, EditsCarryTheVersionAndUndoRestoresEveryByte)
{
    morv::test::TemporaryDirectory directory("kelvane-store");
    directory.WriteFile("kelvane.tracks", kText);
    EditorStore store(directory.Path("kelvane.tracks"));
    std::string text, version, error;
    ASSERT_TRUE(store.Read(text, version, error)) << error;
    EXPECT_EQ(kText, text);

    // The edit is accepted only with the version that Read returned. The version it gives back is
    // the same as VersionOf applied to the new bytes on disk, so a version is derived from the
    // file's content.
    const EditorStore::Result first = store.SetKey(version, "[CAMERA] x", Key(64, 7, KeyInterpolation::Linear));
    ASSERT_EQ(200, first.status) << first.error;
    const std::string afterFirst = ReadAll(directory.Path("kelvane.tracks"));
    EXPECT_NE(kText, afterFirst);
    EXPECT_EQ(EditorStore::VersionOf(afterFirst), first.version);

    // An edit made on the old version is refused and changes nothing.
    const EditorStore::Result stale = store.SetKey(version, "[CAMERA] x", Key(8, 1, KeyInterpolation::Hold));
    // 409 for a stale version; the file on disk must match the bytes after the first edit.
    EXPECT_EQ(409, stale.status);
    EXPECT_EQ(afterFirst, ReadAll(directory.Path("kelvane.tracks")));

    // Undo steps back one edit at a time: two undos restore kText, a third has nothing left and
    // gives 400, and Redo then applies the first edit again.
    const EditorStore::Result second = store.RemoveKey(first.version, "[SCENEID]", 0);
    ASSERT_EQ(200, second.status) << second.error;
    ASSERT_EQ(200, store.Undo(second.version).status);
    EXPECT_EQ(afterFirst, ReadAll(directory.Path("kelvane.tracks")));
    ASSERT_EQ(200, store.Undo("").status);
    EXPECT_EQ(kText, ReadAll(directory.Path("kelvane.tracks")));
    EXPECT_EQ(400, store.Undo("").status);
    ASSERT_EQ(200, store.Redo("").status);
    EXPECT_EQ(afterFirst, ReadAll(directory.Path("kelvane.tracks")));

    // A scratch file that a killed player left is removed by the next store
    // on the text once it is old; a young one may be another write in flight.
    directory.WriteFile(".#kelvane.tracks.AbCdEf", "half");
    directory.WriteFile(".#kelvane.tracks.GhIjKl", "half");
    // Only the first scratch file is backdated five minutes; the other keeps its fresh time.
    std::filesystem::last_write_time(directory.Path(".#kelvane.tracks.AbCdEf"),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    // Building a new store sweeps the scratch files beside the text: the old one is gone and the
    // young one stays. The test then removes the young one itself so that the count below holds.
    EditorStore next(directory.Path("kelvane.tracks"));
    EXPECT_FALSE(std::filesystem::exists(directory.Path(".#kelvane.tracks.AbCdEf")));
    ASSERT_TRUE(std::filesystem::exists(directory.Path(".#kelvane.tracks.GhIjKl")));
    std::filesystem::remove(directory.Path(".#kelvane.tracks.GhIjKl"));

    // No scratch file is left beside the text.
    size_t files = 0;
    // The count must be one, kelvane.tracks itself, so every write above renamed or removed its
    // scratch file.
    for (const auto &entry : std::filesystem::directory_iterator(directory.Root()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(1u, files);
}

TEST(EditorStore, AnEditFromOutsideIsNeverOverwritten)
{
    morv::test::TemporaryDirectory directory("kelvane-store");
    directory.WriteFile("kelvane.tracks", kText);
    EditorStore store(directory.Path("kelvane.tracks"));
    const EditorStore::Result edit =
        store.SetKey(EditorStore::VersionOf(kText), "[SCENEID]", Key(8, 1, KeyInterpolation::Hold));
    ASSERT_EQ(200, edit.status) << edit.error;

    // The author saves the file in a text editor: undo would bring back an older text.
    const std::string byHand = kText + "# by hand\n";
    directory.WriteFile("kelvane.tracks", byHand);
    // The file now differs from what the store last wrote, so undo is refused with 409 and the
    // hand edit stays. After that the history is empty, so the next undo gives 400.
    EXPECT_EQ(409, store.Undo("").status);
    EXPECT_EQ(byHand, ReadAll(directory.Path("kelvane.tracks")));
    EXPECT_EQ(400, store.Undo("").status) << "the history ended with the outside edit";

    // A text that does not read is the author's to mend.
    directory.WriteFile("kelvane.tracks", "track \"a\"\n    b0 two hold\n");
    const EditorStore::Result broken =
        store.SetKey(EditorStore::VersionOf("track \"a\"\n    b0 two hold\n"), "a", Key(0, 1, KeyInterpolation::Hold));
    EXPECT_EQ(409, broken.status);
    EXPECT_NE(std::string::npos, broken.error.find("kelvane.tracks:2: ")) << broken.error;
}

} // namespace
