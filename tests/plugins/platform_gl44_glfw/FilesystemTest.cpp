/*
 * These tests check gl44::Filesystem against a fresh temporary directory. Each test writes files
 * below root_ through the fixture, builds a Filesystem on that root or on a subdirectory, and then
 * exercises Exists, Open and the returned IFile's Read, Size, Seek, ReadAll, ReadText and Write.
 * Refusals are checked by the exact line that LogCapture collects. Permission checks go through
 * AsUnprivilegedUser, which runs them in a forked child that has dropped root.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "LogCapture.h"
#include "TemporaryDirectory.h"
#include "files/Filesystem.h"

namespace
{

using namespace morv;
namespace fs = std::filesystem;

class FilesystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing below acts on an empty
        // path.
        ASSERT_FALSE(root_.empty());
        // Readable by the unprivileged user of the read-only checks.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                                   fs::perms::group_read | fs::perms::others_read);
    }

    void WriteFile(const std::string &name, const std::string &content) { directory_.WriteFile(name, content); }
    // Reads the file straight from disk, bypassing the Filesystem under test, so a test can
    // confirm the bytes were left unchanged.
    std::string Content(const std::string &name)
    {
        std::ifstream in(root_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    morv::test::TemporaryDirectory directory_{"morv-files"};
    // root_ depends on directory_ having been constructed first, and members are built in
    // declaration order, so these two lines must stay in this order.
    const fs::path root_ = directory_.Root();
};

TEST_F(FilesystemTest, MissingFileDoesNotExistAndDoesNotOpen)
{
    gl44::Filesystem files(root_.string());
    EXPECT_FALSE(files.Exists("missing.txt"));
    EXPECT_EQ(files.Open("missing.txt"), nullptr);
    // An empty name must also give nullptr rather than opening something at the root itself.
    EXPECT_EQ(files.Open(""), nullptr);
}

TEST_F(FilesystemTest, NamesAreJoinedBelowTheRoot)
{
    WriteFile("shaders/sprite/vs.glsl", "void main() {}");
    gl44::Filesystem files(root_.string());
    EXPECT_TRUE(files.Exists("shaders/sprite/vs.glsl"));
    std::unique_ptr<IFile> file(files.Open("shaders/sprite/vs.glsl"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ReadText(), "void main() {}");
    // Joined as text: "root/name" with the name's own separators, nothing normalised.
    EXPECT_TRUE(files.Exists("shaders//sprite/../sprite/vs.glsl"));
}

TEST_F(FilesystemTest, ReadSizeSeekAndReadAllKeepTheirPositions)
{
    WriteFile("ten.bin", "0123456789");
    gl44::Filesystem files(root_.string());
    std::unique_ptr<IFile> file(files.Open("ten.bin"));
    ASSERT_NE(file, nullptr);

    char buffer[16] = {};
    // Reads one 2-byte element, "01", and returns the element count, not the byte count.
    EXPECT_EQ(file->Read(buffer, 2, 1), 1u);
    EXPECT_EQ(file->Size(), 10);
    // Size left the position after the first Read.
    EXPECT_EQ(file->Read(buffer, 1, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "234");
    // Whole elements only.
    EXPECT_EQ(file->Read(buffer, 4, 2), 1u);

    // Worked positions: End-3 on ten bytes gives 7, and Current+1 gives 8. The next Read then
    // returns '8', which shows the bad origin left the position alone.
    EXPECT_EQ(file->Seek(0, ESeekOrigin::Begin), 0);
    EXPECT_EQ(file->Seek(-3, ESeekOrigin::End), 0);
    EXPECT_EQ(file->Seek(1, ESeekOrigin::Current), 0);
    EXPECT_NE(file->Seek(0, static_cast<ESeekOrigin>(5)), 0);
    EXPECT_EQ(file->Read(buffer, 1, 1), 1u);
    EXPECT_EQ(buffer[0], '8');
    EXPECT_NE(file->Seek(-1, ESeekOrigin::Begin), 0);

    // ReadAll starts at the beginning whatever the position, and stops at capacity or at the end.
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    EXPECT_EQ(file->ReadAll(buffer, 4), 4u);
    // ReadAll(4) copies "0123" and leaves the fifth byte as the 'x' fill, so it writes no
    // terminator.
    EXPECT_EQ(std::string(buffer, 5), "0123x");
    EXPECT_EQ(file->ReadAll(buffer, 16), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // ReadAll leaves the position at the end of the file, so a further Read gets nothing.
    EXPECT_EQ(file->Read(buffer, 1, 1), 0u);
}

TEST_F(FilesystemTest, ReadTextKeepsZeroBytesAndLineEnds)
{
    // Cut at the zero byte, the rest of a data file would vanish without a word.
    WriteFile("zero.txt", std::string("ab\r\ncd\0ef", 9));
    WriteFile("empty.txt", "");
    gl44::Filesystem files(root_.string());
    std::unique_ptr<IFile> zero(files.Open("zero.txt"));
    std::unique_ptr<IFile> empty(files.Open("empty.txt"));
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(empty, nullptr);
    // The expected string is built with an explicit length of 9 so that the zero byte and the
    // "\r\n" are part of what must match.
    EXPECT_EQ(zero->ReadText(), std::string("ab\r\ncd\0ef", 9));
    EXPECT_EQ(empty->ReadText(), "");
    EXPECT_EQ(empty->Size(), 0);
}

TEST_F(FilesystemTest, FilesAreOpenedForReadingOnly)
{
    WriteFile("data.bin", "abcdef");
    gl44::Filesystem files(root_.string());
    {
        std::unique_ptr<IFile> file(files.Open("data.bin"));
        ASSERT_NE(file, nullptr);
        // The Write after a seek returns 0 elements. The closing brace then destroys the file
        // before Content reads the disk, so any buffered write would already have reached it.
        file->Seek(2, ESeekOrigin::Begin);
        EXPECT_EQ(file->Write("XY", 1, 2), 0u);
        EXPECT_EQ(file->ReadText(), "abcdef");
    }
    EXPECT_EQ(Content("data.bin"), "abcdef");
}

TEST_F(FilesystemTest, WhatIsNoRegularFileInsideTheRootIsRefusedWithItsName)
{
    WriteFile("data/images/a.png", "png");
    WriteFile("secret.png", "secret");
    // Opening a FIFO for reading blocks until a writer appears, so this case would hang rather
    // than fail if the FIFO were opened.
    ASSERT_EQ(mkfifo((root_ / "data/fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", root_ / "data/zero.txt");
    // From data/images this link resolves to root_/secret.png, which lies inside the temporary
    // directory but outside the data root.
    fs::create_symlink("../../secret.png", root_ / "data/images/linked.png");
    gl44::Filesystem files((root_ / "data").string());
    const std::string data = (root_ / "data").string();
    const struct
    {
        std::string name;
        std::string message;
    } cases[] = {
        {"images/a.png", ""},
        {"fifo.txt", "gl44-glfw: " + data + "/fifo.txt is a FIFO, not a regular file; not read\n"},
        {"images", "gl44-glfw: " + data + "/images is a directory, not a regular file; not read\n"},
        {"zero.txt", "gl44-glfw: \"zero.txt\" is outside " + data + " (a symbolic link leads out of it); not read\n"},
        {"images/linked.png",
         "gl44-glfw: \"images/linked.png\" is outside " + data + " (a symbolic link leads out of it); not read\n"},
        {"../secret.png", "gl44-glfw: \"../secret.png\" is outside " + data + " (\"..\" climbs out of it); not read\n"},
        {(root_ / "secret.png").string(), "gl44-glfw: \"" + (root_ / "secret.png").string() + "\" is outside " + data +
                                              " (an absolute path); not read\n"},
    };
    for (const auto &c : cases)
    {
        // A fresh capture for each case, so that each message is compared on its own. The log is
        // read before Exists runs, so only Open's output is checked.
        morv::test::LogCapture log;
        std::unique_ptr<IFile> file(files.Open(c.name));
        EXPECT_EQ(log.Text(), c.message) << c.name;
        EXPECT_EQ(file != nullptr, c.message.empty()) << c.name;
        EXPECT_EQ(files.Exists(c.name), c.message.empty()) << c.name;
    }
}

// Counts the entries in /proc/self/fd. The iterator holds a descriptor of its own while it runs,
// but it does so on every call, so two counts can be compared.
size_t OpenDescriptors()
{
    size_t count = 0;
    for (const auto &entry : fs::directory_iterator("/proc/self/fd"))
    {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(FilesystemTest, DeletingAFileClosesItsStream)
{
    WriteFile("a.txt", "a");
    gl44::Filesystem files(root_.string());
    size_t before = OpenDescriptors();
    // Each Open is freed through the IFile pointer. A stream left open would raise the count by
    // 50.
    for (int i = 0; i < 50; ++i)
        delete files.Open("a.txt");
    EXPECT_EQ(OpenDescriptors(), before);
}

// Runs check as a user without write access. Root may write to any file, so
// as root the check runs in a child process that has dropped to "nobody".
void AsUnprivilegedUser(void (*check)(const std::string &root), const std::string &root)
{
    // When not running as root, the file permissions already bind this process, so the check runs
    // in place.
    if (geteuid() != 0)
    {
        check(root);
        return;
    }
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // The group is dropped before the user, because once setuid succeeds the process can no
        // longer change its group. Exit code 2 marks a failed drop.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        check(root);
        // _exit skips the parent's gtest teardown and atexit handlers in the child. HasFailure
        // sees only the child's copy of the results, so failures reach the parent only as exit
        // status 1.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // This is false if the child died from a signal, so a crash in the check is not taken for a
    // pass.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the check failed in the unprivileged child (2: could not drop privileges)";
}

TEST_F(FilesystemTest, ReadOnlyFileOpensForReading)
{
    WriteFile("music.ogg", "read-only data");
    // Root could still write to a file with these permissions, which is why the check must run
    // unprivileged.
    fs::permissions(root_ / "music.ogg", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    AsUnprivilegedUser(
        [](const std::string &root) {
            gl44::Filesystem files(root);
            EXPECT_TRUE(files.Exists("music.ogg"));
            std::unique_ptr<IFile> file(files.Open("music.ogg"));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->Size(), 14);
            EXPECT_EQ(file->ReadText(), "read-only data");
            file->Seek(0, ESeekOrigin::Begin);
            EXPECT_EQ(file->Write("XX", 1, 2), 0u);
        },
        root_.string());
    // This runs back in the parent after the child has finished, and confirms that the Write of
    // "XX" changed nothing on disk.
    EXPECT_EQ(Content("music.ogg"), "read-only data");
}

TEST_F(FilesystemTest, UnreadableFileNeitherExistsNorOpens)
{
    WriteFile("secret.txt", "no");
    fs::permissions(root_ / "secret.txt", fs::perms::none);
    AsUnprivilegedUser(
        [](const std::string &root) {
            gl44::Filesystem files(root);
            // Exists must refuse a file that cannot be read, not only one that is absent.
            EXPECT_FALSE(files.Exists("secret.txt"));
            EXPECT_EQ(files.Open("secret.txt"), nullptr);
        },
        root_.string());
}

} // namespace
