// Opening files users hand the system: regular files only, never blocking on
// a FIFO, never reading without end, never outside the directory they belong to.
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

class FileAccessTest : public testing::Test
{
protected:
    void SetUp() override
    {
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
        std::string problem = "stale";
        long long size = -1;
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
    EXPECT_EQ(morv::NonRegularKind(Path("data/in.png")), "");
    EXPECT_EQ(morv::NonRegularKind(Path("data/missing")), "");
}

TEST_F(FileAccessTest, NamesThatLeaveTheRootAreTold)
{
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
    EXPECT_TRUE(morv::ReadRegularFile(Path("data/images/a.png"), bytes, 10, problem));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_FALSE(morv::ReadRegularFile(Path("data/images/a.png"), bytes, 9, problem));
    EXPECT_EQ(problem, "is 10 bytes, more than the 9 read at most");
    EXPECT_FALSE(morv::ReadRegularFile("/dev/zero", bytes, 1u << 20, problem));
    EXPECT_EQ(problem, "is a character device, not a regular file");
    EXPECT_FALSE(morv::ReadRegularFile(Path("data/nothing"), bytes, 10, problem));
    EXPECT_EQ(problem, "No such file or directory");
}

} // namespace
