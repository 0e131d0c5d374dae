/*
 * Checks how TrackStore turns track names into loaded SyncTracks. Each name is loaded once, on its
 * first FindOrLoadTrack, from the file TrackFileName gives. Missing files load silently as empty
 * tracks, while non-regular, damaged or padded files are logged with their file name. Names too
 * long for a file are refused without any open, and keys given through UseKeys replace the files
 * entirely. Recording openers and a log capture show which files were opened and what was said.
 */
#include "TrackDirectory.h"

#include "LogCapture.h"
#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Paths handed to RecordingOpen, in order; tests clear it after building the store, so only loads
// are recorded.
std::vector<std::string> gOpened;

std::FILE *RecordingOpen(const char *name, const char *mode)
{
    gOpened.push_back(name);
    return std::fopen(name, mode);
}

// The path the default store reads for a name; the names passed here all fit, so the result of
// TrackFileName is not checked.
std::string TrackFilePath(const std::string &name)
{
    std::string path;
    TrackFileName(TrackStore().Base(), name, path);
    return path;
}

// Values are compared by their bytes, so 0.0 and -0.0 differ and identical NaNs match, unlike with
// float ==.
bool SameKeys(const std::vector<Keyframe> &a, const std::vector<Keyframe> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].row != b[i].row || std::memcmp(&a[i].value, &b[i].value, sizeof(float)) != 0 ||
            a[i].interpolation != b[i].interpolation)
            return false;
    }
    return true;
}

TEST(TrackStore, LoadsEachTrackOnceInOrderOfFirstRequest)
{
    TrackDirectory directory;
    // Interpolation bytes 1, 3 and 0xff, which the check below shows reading as Linear, Quadratic
    // and -1.
    directory.WriteBytes("[CAMERA] x", RawFile(3, {{-4, 1.5f, 1}, {0, -2.0f, 3}, {9, 7.0f, 0xff}}));
    TrackStore store(TrackFileReader{RecordingOpen});
    EXPECT_EQ(".-2Fsync-2F", store.Base());
    gOpened.clear();

    SyncTrack *camera = store.FindOrLoadTrack("[CAMERA] x");
    SyncTrack *missing = store.FindOrLoadTrack("[CAMERA] y");
    EXPECT_EQ(camera, store.FindOrLoadTrack("[CAMERA] x"));
    EXPECT_EQ(missing, store.FindOrLoadTrack("[CAMERA] y"));
    // Names are case-sensitive: a different case is a separate track with its own file lookup.
    EXPECT_NE(camera, store.FindOrLoadTrack("[camera] x"));

    // A missing file still leaves an entry, so three names give three tracks, each opened once and
    // in order of first request.
    EXPECT_EQ(3u, store.TrackCount());
    EXPECT_EQ((std::vector<std::string>{".-2Fsync-2F_-5BCAMERA-5D-20x.track", ".-2Fsync-2F_-5BCAMERA-5D-20y.track",
                                        ".-2Fsync-2F_-5Bcamera-5D-20x.track"}),
              gOpened);
    EXPECT_EQ("[CAMERA] x", camera->name);
    // The interpolation byte is signed: 0xff reads as -1.
    EXPECT_TRUE(SameKeys({{-4, 1.5f, KeyInterpolation::Linear},
                          {0, -2.0f, KeyInterpolation::Quadratic},
                          {9, 7.0f, KeyInterpolation(-1)}},
                         camera->keys));
    EXPECT_TRUE(missing->keys.empty());
}

TEST(TrackStore, MissingFileIsSilent)
{
    TrackDirectory directory;
    TrackStore store;
    morv::test::LogCapture log;
    SyncTrack *track = store.FindOrLoadTrack("[SCENEID]");
    EXPECT_EQ("", log.Text());
    EXPECT_TRUE(track->keys.empty());
    // A track without keys evaluates to 0 at row 5.
    EXPECT_EQ(0.0, EvaluateTrack(*track, 5.0));
}

TEST(TrackStore, FilesThatAreNoRegularFilesAreSkippedWithTheirNames)
{
    TrackDirectory directory;
    // A FIFO would block the open, /dev/zero never end the read.
    ASSERT_EQ(mkfifo(TrackFilePath("[CAMERA] x").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", TrackFilePath("[CAMERA] y").c_str()), 0);
    ASSERT_EQ(mkdir(TrackFilePath("[SCENEID]").c_str(), 0700), 0);
    TrackStore store;
    morv::test::LogCapture log;
    for (const char *name : {"[CAMERA] x", "[CAMERA] y", "[SCENEID]"})
        EXPECT_TRUE(store.FindOrLoadTrack(name)->keys.empty()) << name;
    EXPECT_EQ(
        log.Text(),
        "Kelvane: track file \".-2Fsync-2F_-5BCAMERA-5D-20x.track\" skipped: it is a FIFO, not a regular file\n"
        "Kelvane: track file \".-2Fsync-2F_-5BCAMERA-5D-20y.track\" skipped: it is a character device, not a "
        "regular file\n"
        "Kelvane: track file \".-2Fsync-2F_-5BSCENEID-5D.track\" skipped: it is a directory, not a regular file\n");
    // The default opener refuses them too, should one take a file's place after the check.
    EXPECT_EQ(OpenRegularTrackFile(TrackFilePath("[CAMERA] x").c_str(), "rb"), nullptr);
    EXPECT_EQ(OpenRegularTrackFile(TrackFilePath("[CAMERA] y").c_str(), "rb"), nullptr);
}

TEST(TrackStore, FindsAnyOfManyTracksByName)
{
    TrackDirectory directory;
    directory.WriteKeys("track 777", {{0, 7.0f, KeyInterpolation::Hold}});
    TrackStore store;
    std::vector<SyncTrack *> tracks;
    for (int i = 0; i < 1000; ++i)
        tracks.push_back(store.FindOrLoadTrack(("track " + std::to_string(i)).c_str()));
    for (int i = 999; i >= 0; --i)
        EXPECT_EQ(tracks[static_cast<size_t>(i)], store.FindOrLoadTrack(("track " + std::to_string(i)).c_str()));
    EXPECT_EQ(1000u, store.TrackCount());
    // A single Hold key at row 0 still gives 7 at row 3.
    EXPECT_EQ(7.0, EvaluateTrack(*tracks[777], 3.0));
}

TEST(TrackStore, ReadsFilesLargerThanOneReadChunk)
{
    TrackDirectory directory;
    std::vector<Keyframe> keys;
    for (int32_t i = 0; i < 20000; ++i)
        keys.push_back({i * 3 - 100, static_cast<float>(i) * 0.25f, KeyInterpolation(i % 4)});
    directory.WriteKeys("long", keys);
    TrackStore store;
    EXPECT_TRUE(SameKeys(keys, store.FindOrLoadTrack("long")->keys));
}

struct RejectedCase
{
    const char *what;
    std::vector<unsigned char> bytes;
    const char *reason;
};

// Both helpers take their vector by value, so the shared twoKeys stays whole.
std::vector<unsigned char> CutTo(std::vector<unsigned char> bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

std::vector<unsigned char> WithTail(std::vector<unsigned char> bytes, size_t extra)
{
    bytes.resize(bytes.size() + extra, 0);
    return bytes;
}

TEST(TrackStore, RejectsDamagedFilesWhole)
{
    // 4 bytes of count plus 9 per key make 22 bytes.
    const std::vector<unsigned char> twoKeys = RawFile(2, {{0, 1.0f, 1}, {8, 2.0f, 0}});
    // Three keys need 4 + 3 * 9 = 31 bytes; a count of 2147483647 needs 4 + 9 * 2147483647 =
    // 19327352827 bytes, beyond 32 bits, against 13 present. Key indexes count from 0, and an
    // equal row counts as not ascending.
    const RejectedCase cases[] = {
        {"empty", {}, "cut short: 0 bytes, the key count alone takes 4"},
        {"cut in the count", CutTo(twoKeys, 3), "cut short: 3 bytes, the key count alone takes 4"},
        {"negative count", RawFile(-1, {{0, 1.0f, 1}}), "key count -1 is negative"},
        {"count larger than the keys", RawFile(3, {{0, 1.0f, 1}, {8, 2.0f, 0}}),
         "key count 3 needs 31 bytes, the file has 22"},
        {"huge count", RawFile(0x7fffffff, {{0, 1.0f, 1}}),
         "key count 2147483647 needs 19327352827 bytes, the file has 13"},
        {"cut inside a key", CutTo(twoKeys, 17), "key count 2 needs 22 bytes, the file has 17"},
        {"cut in the last byte", CutTo(twoKeys, 21), "key count 2 needs 22 bytes, the file has 21"},
        {"rows descending", RawFile(3, {{0, 1.0f, 1}, {8, 2.0f, 0}, {4, 3.0f, 0}}),
         "key 2 at row 4 does not come after row 8 (rows must ascend)"},
        {"rows repeated", RawFile(2, {{5, 1.0f, 1}, {5, 2.0f, 0}}),
         "key 1 at row 5 does not come after row 5 (rows must ascend)"},
    };
    for (const RejectedCase &c : cases)
    {
        // A fresh directory and store for each case, so no file or cached track carries over.
        TrackDirectory directory;
        directory.WriteBytes("[OVL:Black]", c.bytes);
        TrackStore store;
        morv::test::LogCapture log;
        SyncTrack *track = store.FindOrLoadTrack("[OVL:Black]");
        EXPECT_EQ(std::string("Kelvane: track file \".-2Fsync-2F_-5BOVL-3ABlack-5D.track\" rejected: ") + c.reason +
                      "\n",
                  log.Text())
            << c.what;
        EXPECT_TRUE(track->keys.empty()) << c.what;
        EXPECT_EQ(0.0, EvaluateTrack(*track, 4.0)) << c.what;
    }
}

// A file with bytes after its counted keys plays those keys (a camera scale
// track read as 0 would blank the show) and says so once.
TEST(TrackStore, ReadsTheCountedKeysOfAFileWithBytesAfterThemAndWarnsOnce)
{
    const std::vector<unsigned char> twoKeys = RawFile(2, {{0, 1.0f, 1}, {8, 2.0f, 0}});
    const struct
    {
        std::vector<unsigned char> bytes;
        const char *warning;
    } cases[] = {
        {WithTail(twoKeys, 1), "1 byte after the last of its 2 keys ignored"},
        {WithTail(twoKeys, 200000), "200000 bytes after the last of its 2 keys ignored"},
        {WithTail(RawFile(1, {{0, 1.5f, 0}}), 9), "9 bytes after the last of its 1 key ignored"},
    };
    for (const auto &c : cases)
    {
        TrackDirectory directory;
        directory.WriteBytes("[CAMERA] scale", c.bytes);
        TrackStore store;
        morv::test::LogCapture log;
        SyncTrack *track = store.FindOrLoadTrack("[CAMERA] scale");
        // The second request must reuse the loaded track and log nothing, which is why the warning
        // appears once.
        store.FindOrLoadTrack("[CAMERA] scale");
        EXPECT_EQ(std::string("Kelvane: track file \".-2Fsync-2F_-5BCAMERA-5D-20scale.track\": ") + c.warning + "\n",
                  log.Text());
        // Only the bytes the counted keys occupy are compared: writing the loaded keys back must
        // reproduce them exactly. The messages use "byte" and "key" for one.
        const std::vector<unsigned char> counted(c.bytes.begin(), c.bytes.begin() + TrackFileSize(track->keys.size()));
        EXPECT_EQ(WriteTrackFile(track->keys), counted) << c.warning;
        EXPECT_NE(0.0, EvaluateTrack(*track, 4.0)) << c.warning;
    }
}

TEST(TrackStore, RefusesANameTooLongForItsFileWithoutOpeningAnything)
{
    // Cut to 259 characters, the path would be the file of the track named
    // by its first 241 characters followed by ".track".
    const std::string longName = std::string(235, 'a') + ".track.track";
    TrackStore store(TrackFileReader{RecordingOpen});
    gOpened.clear();
    morv::test::LogCapture log;
    // 235 + 12 = 247 characters give 11 + 1 + 247 + 6 = 265, over 259, so the name is refused
    // before any open but still gets an empty track under its full name.
    SyncTrack *track = store.FindOrLoadTrack(longName.c_str());
    EXPECT_EQ("Kelvane: sync track \"" + longName + "\" refused: its file name would be longer than 259 characters\n",
              log.Text());
    EXPECT_TRUE(gOpened.empty());
    EXPECT_TRUE(track->keys.empty());
    EXPECT_EQ(longName, track->name);

    // The longest name that fits is looked for.
    store.FindOrLoadTrack(std::string(241, 'a').c_str());
    EXPECT_EQ(1u, gOpened.size());
}

} // namespace

namespace
{

TEST(TrackStore, KeysGivenInMemoryReplaceTheFiles)
{
    TrackDirectory directory;
    directory.WriteBytes("[CAMERA] x", RawFile(1, {{0, 5.0f, 0}}));
    TrackStore store(TrackFileReader{RecordingOpen});
    gOpened.clear();
    const std::vector<Keyframe> given = {{0, 2.0f, KeyInterpolation::Linear}, {8, 4.0f, KeyInterpolation::Hold}};
    // After keys are given in memory, lookups never reach the file opener.
    store.UseKeys({{"[CAMERA] y", given}});

    EXPECT_TRUE(SameKeys(given, store.FindOrLoadTrack("[CAMERA] y")->keys));
    // A name the keys lack has none, even with a file of its own.
    EXPECT_TRUE(store.FindOrLoadTrack("[CAMERA] x")->keys.empty());
    EXPECT_TRUE(gOpened.empty());
}

} // namespace
