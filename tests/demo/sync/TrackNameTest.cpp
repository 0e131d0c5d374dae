/*
 * Checks the mapping between track names and file names. EncodeTrackName escapes a text, and
 * TrackFileName joins an encoded base, "_", the encoded name and ".track", failing rather than
 * going past 259 characters. DecodeTrackFileName reverses this and rejects any spelling the
 * encoder would not produce.
 */
#include "sync/TrackName.h"

#include <gtest/gtest.h>

namespace
{

TEST(EncodeTrackName, Examples)
{
    const struct
    {
        const char *name;
        const char *file;
    } cases[] = {
        {"[CAMERA] x", ".-2Fsync-2F_-5BCAMERA-5D-20x.track"},
        {"[SCENEID]", ".-2Fsync-2F_-5BSCENEID-5D.track"},
        {"[scene2] tree.alpha", ".-2Fsync-2F_-5Bscene2-5D-20tree.alpha.track"},
        {"[OVL:White]", ".-2Fsync-2F_-5BOVL-3AWhite-5D.track"},
        {"a-b_c\xff", ".-2Fsync-2F_a-2Db_c-FF.track"},
        {"", ".-2Fsync-2F_.track"},
    };
    // In these cases letters, digits, "." and "_" stay as they are, and every other byte, "-"
    // included, becomes "-" followed by two uppercase hex digits.
    for (const auto &c : cases)
    {
        EXPECT_STREQ(".-2Fsync-2F", EncodeTrackName("./sync/"));
        std::string file;
        ASSERT_TRUE(TrackFileName(EncodeTrackName("./sync/"), c.name, file)) << c.name;
        EXPECT_EQ(c.file, file);
        std::string name;
        // A directory in front of the file name is accepted; only the name itself is decoded.
        ASSERT_TRUE(DecodeTrackFileName(".-2Fsync-2F", "some/dir/" + file, name)) << file;
        EXPECT_EQ(c.name, name);
    }
}

TEST(EncodeTrackName, StopsBeforeTheTokenThatWouldPass259Characters)
{
    const struct
    {
        std::string text;
        size_t length;
    } cases[] = {
        {std::string(300, 'a'), 259},       {std::string(256, 'a') + " ", 259}, {std::string(257, 'a') + " b", 257},
        {std::string(86, ' ') + "ab", 259}, {std::string(87, ' '), 258},
    };
    // Each escaped byte costs 3 characters and encoding stops before a token that would not fit:
    // 256 'a' plus "-20" make exactly 259, 257 'a' leave no room for "-20", 86 spaces make 258 and
    // then "a" brings it to 259, and 87 spaces would make 261, so only 86 of them are kept.
    for (const auto &c : cases)
        EXPECT_EQ(c.length, std::string(EncodeTrackName(c.text.c_str())).size()) << c.text;
}

TEST(TrackFileName, RefusesNamesTooLongInsteadOfCuttingThem)
{
    // 11 for the base, "_", 6 for ".track": 241 encoded characters fit.
    std::string path = "unchanged";
    // 11 + 1 + 241 + 6 = 259 characters, the most allowed.
    EXPECT_TRUE(TrackFileName(".-2Fsync-2F", std::string(241, 'a'), path));
    EXPECT_EQ(259u, path.size());
    path = "unchanged";
    EXPECT_FALSE(TrackFileName(".-2Fsync-2F", std::string(242, 'a'), path));
    // 80 spaces encode to 240 characters and "ab" brings the total to 242, too long even though
    // the text is only 82 bytes; a refused name leaves the path untouched.
    EXPECT_FALSE(TrackFileName(".-2Fsync-2F", std::string(80, ' ') + "ab", path));
    EXPECT_EQ("unchanged", path);
}

TEST(DecodeTrackFileName, RejectsNamesThePlayerWouldNotOpen)
{
    const char *files[] = {
        ".-2Fsync-2F_-5bCAMERA.track", // lowercase hex
        ".-2Fsync-2F_-41.track",       // an escaped letter
        ".-2Fsync-2F_x-2.track",       // cut escape
        ".-2Fsync-2F_x y.track",       // a byte that must be escaped
        "sync_x.track",
        ".-2Fsync-2F_x.trak",
    };
    for (const char *file : files)
    {
        std::string name = "unchanged";
        EXPECT_FALSE(DecodeTrackFileName(".-2Fsync-2F", file, name)) << file;
        EXPECT_EQ("unchanged", name);
    }
}

} // namespace
