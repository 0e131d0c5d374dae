// Opening files users hand the system: regular files only, never blocking on
// a FIFO, never reading without end, never outside the directory they belong
// to; and writing files as new files renamed into place, never through a link.
#include <morv/FileAccess.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Builds a private tree under the temporary directory for each test: data/images/a.png with 10
// bytes, outside.png beside data, a FIFO, a relative link leaving data, a relative link staying in
// it, and a link to the absolute /etc; TearDown removes it all.
class FileAccessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent test runs apart, and anything left by an earlier run is
        // removed first.
        root_ = fs::temp_directory_path() / ("morv-file-access-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data/images");
        std::ofstream(root_ / "data/images/a.png") << "0123456789";
        std::ofstream(root_ / "outside.png") << "secret";
        ASSERT_EQ(mkfifo((root_ / "data/fifo").c_str(), 0600), 0);
        fs::create_symlink("../outside.png", root_ / "data/out.png");
        fs::create_symlink("images/a.png", root_ / "data/in.png");
        fs::create_directory_symlink("/etc", root_ / "data/etc");
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string Path(const std::string &name) const { return (root_ / name).string(); }

    fs::path root_;
};

TEST_F(FileAccessTest, OnlyRegularFilesOpenAndNothingBlocks)
{
    const struct
    {
        std::string path;
        bool opens;
        std::string problem;
    } cases[] = {
        {Path("data/images/a.png"), true, ""},
        {Path("data/in.png"), true, ""},
        {Path("data/missing.png"), false, ""},
        {Path("data/images/a.png/x"), false, ""},
        // Opened for reading, a FIFO without a writer would wait forever.
        {Path("data/fifo"), false, "is a FIFO, not a regular file"},
        {Path("data/images"), false, "is a directory, not a regular file"},
        {"/dev/zero", false, "is a character device, not a regular file"},
    };
    for (const auto &c : cases)
    {
        // Seeded with stale text, so each case proves the call sets problem, even to empty on
        // success.
        std::string problem = "stale";
        long long size = -1;
        // A missing path, or one through a regular file, opens to null with an empty problem; only
        // a path that exists as something else is named. size receives the length, 10 here even
        // through the link in.png.
        std::FILE *file = morv::OpenRegularFile(c.path, problem, &size);
        EXPECT_EQ(file != nullptr, c.opens) << c.path;
        EXPECT_EQ(problem, c.problem) << c.path;
        if (file)
        {
            EXPECT_EQ(size, 10) << c.path;
            std::fclose(file);
        }
    }
    EXPECT_EQ(morv::NonRegularKind(Path("data/fifo")), "a FIFO");
    EXPECT_EQ(morv::NonRegularKind("/dev/urandom"), "a character device");
    // NonRegularKind names only existing non-regular files; a link to a regular file and a missing
    // path both give empty.
    EXPECT_EQ(morv::NonRegularKind(Path("data/in.png")), "");
    EXPECT_EQ(morv::NonRegularKind(Path("data/missing")), "");
}

TEST_F(FileAccessTest, NamesThatLeaveTheRootAreTold)
{
    // Names are judged against data. ".." is checked step by step on the text, so
    // images/../../data/images/a.png fails though it ends inside, and missing/../new.png passes
    // though missing does not exist. Links are followed, so in.png passes while out.png and
    // etc/passwd, through the link to /etc, fail.
    const std::string root = Path("data");
    const struct
    {
        std::string name;
        std::string problem;
    } cases[] = {
        {"images/a.png", ""},
        {"./images/../images/a.png", ""},
        {"in.png", ""},
        {"missing/../new.png", ""},
        {"/etc/passwd", "an absolute path"},
        {"../outside.png", "\"..\" climbs out of it"},
        {"images/../../data/images/a.png", "\"..\" climbs out of it"},
        {"out.png", "a symbolic link leads out of it"},
        {"etc/passwd", "a symbolic link leads out of it"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(morv::PathOutsideRoot(root, c.name), c.problem) << c.name;
}

TEST_F(FileAccessTest, WholeReadsAreBoundedAndRefuseWhatIsNoFile)
{
    std::string bytes;
    std::string problem;
    // The limit is inclusive: 10 bytes are read with a limit of 10 and refused with 9.
    EXPECT_TRUE(morv::ReadRegularFile(Path("data/images/a.png"), bytes, 10, problem));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(morv::ReadRegularFile(Path("data/images/a.png"), bytes, 9, problem));
    EXPECT_EQ(problem, "is 10 bytes, more than the 9 read at most");
    // /dev/zero is refused by its kind, so an endless device is never read.
    EXPECT_FALSE(morv::ReadRegularFile("/dev/zero", bytes, 1u << 20, problem));
    EXPECT_EQ(problem, "is a character device, not a regular file");
    EXPECT_FALSE(morv::ReadRegularFile(Path("data/nothing"), bytes, 10, problem));
    // A missing file reports the system's error text, unlike OpenRegularFile's empty problem.
    EXPECT_EQ(problem, "No such file or directory");
}

TEST_F(FileAccessTest, ShowFilesAreReadOnlyInsideTheirRoot)
{
    const std::string root = Path("data");
    const struct
    {
        std::string name;
        bool read;
        std::string problem;
    } cases[] = {
        {"images/a.png", true, ""},
        {"in.png", true, ""},
        {"../outside.png", false, "leads outside " + root + " (\"..\" climbs out of it)"},
        {"out.png", false, "leads outside " + root + " (a symbolic link leads out of it)"},
        {"fifo", false, "is a FIFO, not a regular file"},
        {"missing", false, "No such file or directory"},
    };
    for (const auto &c : cases)
    {
        std::string bytes, problem;
        // ReadFileBelow checks the root first and reports an escape as "leads outside <root>
        // (<reason>)"; bytes stay empty on every refusal.
        EXPECT_EQ(morv::ReadFileBelow(root, c.name, bytes, 100, problem), c.read) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
        EXPECT_EQ(bytes, c.read ? "0123456789" : "") << c.name;
    }
}

TEST_F(FileAccessTest, WritesReplaceRegularFilesWholeAndNeverFollowALink)
{
    // A regular file is replaced, keeping its permissions, and no scratch file stays.
    const std::string file = Path("data/images/a.png");
    // 0640 differs from what a new file would get, so finding it afterwards shows the permissions
    // were carried over.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    std::string problem;
    ASSERT_TRUE(morv::ReplaceFileAtomically(file, "new bytes", problem)) << problem;
    std::string bytes;
    ASSERT_TRUE(morv::ReadRegularFile(file, bytes, 100, problem));
    EXPECT_EQ(bytes, "new bytes");
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // Scratch files start with .# beside the target, and none may remain after a successful
    // replace.
    for (const auto &entry : fs::directory_iterator(root_ / "data/images"))
        EXPECT_EQ(entry.path().filename().string().rfind(".#", 0), std::string::npos) << entry.path();
    // A file written anew has a new file's permissions, not the scratch file's private ones.
    const mode_t mask = umask(022);
    EXPECT_TRUE(morv::ReplaceFileAtomically(Path("data/new.txt"), "fresh", problem)) << problem;
    umask(mask);
    ASSERT_EQ(stat(Path("data/new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // A link, a FIFO or a directory where a file is to be written is refused and
    // left as it is: the file a shipped link aims at keeps its bytes.
    const struct
    {
        std::string path;
        std::string kind;
    } refused[] = {
        {Path("data/out.png"), "a symbolic link"},
        {Path("data/fifo"), "a FIFO"},
        {Path("data/images"), "a directory"},
    };
    for (const auto &c : refused)
    {
        // UnwritableKind names what stands at the path; the refusal leaves it as it was, so
        // outside.png keeps "secret" and out.png stays a link.
        EXPECT_EQ(morv::UnwritableKind(c.path), c.kind) << c.path;
        EXPECT_FALSE(morv::ReplaceFileAtomically(c.path, "overwritten", problem)) << c.path;
        EXPECT_EQ(problem, c.path + " is " + c.kind + ", not a regular file; nothing is written in its place");
    }
    ASSERT_TRUE(morv::ReadRegularFile(Path("outside.png"), bytes, 100, problem));
    EXPECT_EQ(bytes, "secret");
    EXPECT_TRUE(fs::is_symlink(root_ / "data/out.png"));
    EXPECT_EQ(morv::UnwritableKind(file), "");
    EXPECT_EQ(morv::UnwritableKind(Path("data/nothing")), "");
}

TEST_F(FileAccessTest, AScratchFileTakesItsNameOnlyWhenRenamed)
{
    std::string problem;
    // The scratch file is made in the target's directory, named .#<target name>. plus a suffix;
    // the target does not exist until the rename.
    const std::string scratch = morv::CreateScratchFile(Path("data/video.mp4"), problem);
    ASSERT_FALSE(scratch.empty()) << problem;
    EXPECT_EQ(fs::path(scratch).parent_path(), root_ / "data");
    EXPECT_EQ(fs::path(scratch).filename().string().rfind(".#video.mp4.", 0), 0u) << scratch;
    std::ofstream(scratch) << "frames";
    EXPECT_FALSE(fs::exists(root_ / "data/video.mp4"));
    ASSERT_TRUE(morv::RenameScratchFile(scratch, Path("data/video.mp4"), problem)) << problem;
    EXPECT_FALSE(fs::exists(scratch));

    // Over a link the scratch file goes, and the link stays.
    const std::string second = morv::CreateScratchFile(Path("data/out.png"), problem);
    // Renaming onto a link is refused, and the scratch file is deleted.
    EXPECT_FALSE(morv::RenameScratchFile(second, Path("data/out.png"), problem));
    EXPECT_EQ(problem,
              Path("data/out.png") + " is a symbolic link, not a regular file; nothing is written in its place");
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::is_symlink(root_ / "data/out.png"));

    // With the directory missing, an empty name comes back and the problem names the target and
    // the system's error.
    EXPECT_TRUE(morv::CreateScratchFile(Path("missing/video.mp4"), problem).empty());
    EXPECT_EQ(problem, "cannot write beside " + Path("missing/video.mp4") + ": No such file or directory");
}

} // namespace
