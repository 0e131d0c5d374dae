// The compiled track files of a run directory against the tracks' text: what
// the player names when an export is stale.
#include "CompiledTracks.h"

#include "sync/TrackFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using Keys = std::vector<Keyframe>;
// Short names for the two interpolations the cases use.
constexpr KeyInterpolation kHold = KeyInterpolation::Hold;
constexpr KeyInterpolation kLinear = KeyInterpolation::Linear;

// Builds a file entry; an empty problem marks a file that was read without complaint.
CompiledTrackFile File(const std::string &file, Keys keys, const std::string &problem = std::string())
{
    return CompiledTrackFile{file, std::move(keys), problem};
}

TEST(FirstTrackDifference, NamesTheFirstTrackAndRowThatDiffer)
{
    // Two keys, at row 0 and row 128; the expected texts label them b0 and b16.
    const Keys camera = {{0, 0.0f, kLinear}, {128, 320.5f, kHold}};
    struct Case
    {
        const char *what;
        std::map<std::string, Keys> text;
        std::map<std::string, CompiledTrackFile> files;
        std::string expected;
    };
    // An equal pair gives "". Otherwise the message names the track and the first differing row,
    // with its beat where the expected text gives one. It shows both sides as value and
    // interpolation, or "no key" for the side without one. A missing, extra or rejected file is
    // named instead of a row. A key moved from row 128 to row 130 is reported at 128, the first
    // row that differs.
    const Case cases[] = {
        {"the same tracks", {{"[CAMERA] x", camera}}, {{"[CAMERA] x", File("f", camera)}}, ""},
        {"a value",
         {{"[CAMERA] x", camera}},
         {{"[CAMERA] x", File("f", {{0, 0.0f, kLinear}, {128, 300.0f, kHold}})}},
         "track \"[CAMERA] x\" row 128 (b16): the text has 320.5 hold, the track file 300 hold"},
        {"an interpolation",
         {{"[CAMERA] x", camera}},
         {{"[CAMERA] x", File("f", {{0, 0.0f, kHold}, {128, 320.5f, kHold}})}},
         "track \"[CAMERA] x\" row 0 (b0): the text has 0 linear, the track file 0 hold"},
        {"a key moved to a later row",
         {{"[CAMERA] x", camera}},
         {{"[CAMERA] x", File("f", {{0, 0.0f, kLinear}, {130, 320.5f, kHold}})}},
         "track \"[CAMERA] x\" row 128 (b16): the text has 320.5 hold, the track file no key"},
        {"a key only the file has",
         {{"[CAMERA] x", camera}},
         {{"[CAMERA] x", File("f", {{0, 0.0f, kLinear}, {128, 320.5f, kHold}, {197, 1.0f, kHold}})}},
         "track \"[CAMERA] x\" row 197: the text has no key, the track file 1 hold"},
        {"a track without a file",
         {{"[A]", camera}, {"[B]", camera}},
         {{"[B]", File("f", camera)}},
         "track \"[A]\", which has no track file"},
        {"a file without a track",
         {{"[B]", camera}},
         {{"[A]", File(".-2Fsync-2F_-5BA-5D.track", camera)}, {"[B]", File("f", camera)}},
         "track \"[A]\", which only a track file has (.-2Fsync-2F_-5BA-5D.track)"},
        {"a rejected file",
         {{"[A]", camera}},
         {{"[A]", File("f", {}, "key count -1 is negative")}},
         "track \"[A]\", whose track file is rejected (key count -1 is negative)"},
        // Name order, not the order of the differences' kinds.
        {"the first by name",
         {{"[A]", camera}, {"[B]", camera}},
         {{"[A]", File("f", {{0, 1.0f, kLinear}, {128, 320.5f, kHold}})}},
         "track \"[A]\" row 0 (b0): the text has 0 linear, the track file 1 linear"},
    };
    for (const Case &test : cases)
        EXPECT_EQ(test.expected, FirstTrackDifference(test.text, test.files)) << test.what;
}

class TrackFileDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A directory for this process, cleared first in case an earlier run with the same id left
        // it.
        root_ = fs::temp_directory_path() / ("kelvane-compiled-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Binary mode, so the bytes reach the file unchanged.
    void Write(const std::string &name, const std::vector<unsigned char> &bytes)
    {
        std::ofstream(root_ / name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path root_;
};

TEST_F(TrackFileDirectory, ReadsEveryTrackFileAsThePlayerDoes)
{
    const Keys keys = {{0, 1.5f, kHold}, {8, 2.0f, kLinear}};
    // WriteTrackFile's own output, so reading it back must give the same keys.
    Write(".-2Fsync-2F_-5BCAMERA-5D-20x.track", WriteTrackFile(keys));
    // The reader rejects this file: the expected problem names a key count of 5, and the file
    // yields no keys.
    Write(".-2Fsync-2F_-5BOLD-5D.track", {5, 0, 0, 0});
    // Not a track file, so the reader must skip it.
    Write("notes.txt", {'x'});
    // A FIFO is never opened: reading it would wait for a writer.
    ASSERT_EQ(0, ::mkfifo((root_ / ".-2Fsync-2F_fifo.track").c_str(), 0600));

    std::string error;
    // The result is keyed by track name, not by file name.
    const std::map<std::string, CompiledTrackFile> files = ReadCompiledTrackFiles(root_.string(), error);
    EXPECT_EQ("", error);
    // There are three entries, for the two written track files and the FIFO; notes.txt is not
    // among them.
    ASSERT_EQ(3u, files.size());
    const CompiledTrackFile &camera = files.at("[CAMERA] x");
    EXPECT_EQ(".-2Fsync-2F_-5BCAMERA-5D-20x.track", camera.file);
    EXPECT_EQ("", camera.problem);
    ASSERT_EQ(2u, camera.keys.size());
    EXPECT_EQ(1.5f, camera.keys[0].value);
    EXPECT_EQ(kLinear, camera.keys[1].interpolation);
    EXPECT_TRUE(files.at("[OLD]").keys.empty());
    EXPECT_NE(std::string::npos, files.at("[OLD]").problem.find("key count 5")) << files.at("[OLD]").problem;
    // The FIFO is listed with a problem instead of being read.
    EXPECT_EQ("it is not a regular file", files.at("fifo").problem);

    // A missing directory is an error for the whole call.
    ReadCompiledTrackFiles((root_ / "missing").string(), error);
    EXPECT_NE("", error);
}

} // namespace
