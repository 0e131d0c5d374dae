// The pieces of live reload that need no window: the change batch, the file
// watcher on a real directory and the tracks compiled from their text.
#include "ChangeBatch.h"
#include "FileWatcher.h"
#include "TrackSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace kelvane;

namespace
{

namespace fs = std::filesystem;
using Change = FileWatcher::Change;

TEST(ChangeBatch, ABurstIsDueOnceAfterTheQuietTime)
{
    ChangeBatch batch(0.05, 1.0);
    EXPECT_TRUE(batch.TakeDue(0.0).empty());
    for (int i = 0; i < 30; ++i)
        batch.Add({Change{"track" + std::to_string(i % 10), false}}, 1.0 + i * 0.001);
    EXPECT_TRUE(batch.TakeDue(1.04).empty());
    const std::vector<std::string> due = batch.TakeDue(1.08);
    EXPECT_EQ(10u, due.size());
    EXPECT_TRUE(batch.TakeDue(5.0).empty());
}

TEST(ChangeBatch, AFileStillBeingWrittenWaitsForItsCloseOrTheLongestWait)
{
    ChangeBatch batch(0.05, 1.0);
    batch.Add({Change{"data/kelvane.scenes", true}}, 0.0);
    EXPECT_TRUE(batch.TakeDue(0.5).empty());
    batch.Add({Change{"data/kelvane.scenes", false}}, 0.6);
    EXPECT_EQ(std::vector<std::string>{"data/kelvane.scenes"}, batch.TakeDue(0.66));

    // An editor that keeps the file open does not hold the reload forever.
    batch.Add({Change{"data/kelvane.assets", true}}, 2.0);
    EXPECT_TRUE(batch.TakeDue(2.9).empty());
    EXPECT_EQ(std::vector<std::string>{"data/kelvane.assets"}, batch.TakeDue(3.01));
}

TEST(ChangeBatch, ChangesThatNeverStopAreTakenAtTheLongestWait)
{
    // A file rewritten every 20 ms holds a batch no longer than the longest wait.
    ChangeBatch batch(0.05, 1.0);
    std::vector<std::string> due;
    double now = 0.0;
    for (; now < 3.0 && due.empty(); now += 0.02)
    {
        batch.Add({Change{"data/shaders/glow_ps.glsl", false}}, now);
        due = batch.TakeDue(now);
    }
    EXPECT_EQ(std::vector<std::string>{"data/shaders/glow_ps.glsl"}, due);
    EXPECT_NEAR(now, 1.0, 0.05);
}

class WatchedDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("kelvane-watch-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data" / "shaders");
        watcher_ = FileWatcher::Create();
        ASSERT_NE(nullptr, watcher_);
        std::string error;
        ASSERT_TRUE(watcher_->Watch(root_.string(), error)) << error;
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string &name, const std::string &text)
    {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }

    // The paths reported within a short while, each once.
    std::set<std::string> Changed()
    {
        std::set<std::string> paths;
        for (int i = 0; i < 20; ++i)
        {
            for (const Change &change : watcher_->Poll())
                paths.insert(change.path);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return paths;
    }

    fs::path root_;
    std::unique_ptr<FileWatcher> watcher_;
};

TEST_F(WatchedDirectory, NamesWrittenDeletedAndRenamedFilesRelativeToTheRoot)
{
    Write("data/kelvane.scenes", "[scenes]\n");
    Write("data/shaders/a.glsl", "x");
    Write(".-2Fsync-2F_-5BSCENEID-5D.track", "");
    EXPECT_EQ((std::set<std::string>{"data/kelvane.scenes", "data/shaders/a.glsl", ".-2Fsync-2F_-5BSCENEID-5D.track"}),
              Changed());

    // An editor's save: a new file renamed over the old one.
    Write("data/kelvane.scenes.new", "[scenes]\n* = intro\n");
    fs::rename(root_ / "data/kelvane.scenes.new", root_ / "data/kelvane.scenes");
    EXPECT_EQ(1u, Changed().count("data/kelvane.scenes"));

    fs::remove(root_ / "data/shaders/a.glsl");
    EXPECT_EQ(std::set<std::string>{"data/shaders/a.glsl"}, Changed());
    EXPECT_TRUE(Changed().empty());
}

TEST_F(WatchedDirectory, FollowsDirectoriesThatComeGoAndAreReplaced)
{
    // The data directory moved away and back: both are named, and files in it are seen again.
    fs::rename(root_ / "data", root_ / "data.away");
    EXPECT_EQ(1u, Changed().count("data"));
    fs::rename(root_ / "data.away", root_ / "data");
    EXPECT_EQ(1u, Changed().count("data"));
    Write("data/shaders/b.glsl", "y");
    EXPECT_EQ(1u, Changed().count("data/shaders/b.glsl"));

    // A file replaced by a directory, and a new directory's files.
    Write("data/kelvane.assets", "x");
    Changed();
    fs::remove(root_ / "data/kelvane.assets");
    fs::create_directory(root_ / "data/kelvane.assets");
    EXPECT_EQ(1u, Changed().count("data/kelvane.assets"));
    fs::create_directories(root_ / "data/images");
    Changed();
    Write("data/images/new.png", "z");
    EXPECT_EQ(1u, Changed().count("data/images/new.png"));
}

TEST_F(WatchedDirectory, ATreeTooLargeIsWatchedTopLevelsFirstAndSaysSo)
{
    EXPECT_TRUE(watcher_->TakeProblems().empty());
    // More directories than are watched, below one of data/'s: a new
    // directory there makes the watcher look at the tree anew, which must
    // neither overflow its queue for ever nor lose data/ itself.
    for (size_t i = 0; i < FileWatcher::kMaxDirectories + 200; ++i)
        fs::create_directories(root_ / "data/generated" / std::to_string(i));
    Changed();
    const std::vector<std::string> problems = watcher_->TakeProblems();
    ASSERT_EQ(1u, problems.size());
    EXPECT_EQ("more than " + std::to_string(FileWatcher::kMaxDirectories) + " directories below " + root_.string() +
                  ": only the first " + std::to_string(FileWatcher::kMaxDirectories) +
                  " are watched, the top levels first",
              problems[0]);
    fs::create_directory(root_ / "data/generated/one more");
    Changed();
    Write("data/kelvane.scenes", "[scenes]\n");
    EXPECT_EQ(std::set<std::string>{"data/kelvane.scenes"}, Changed());
    // Said once, not at every new look at the same tree.
    fs::create_directory(root_ / "data/generated/and another");
    Changed();
    EXPECT_TRUE(watcher_->TakeProblems().empty());
}

TEST_F(WatchedDirectory, FollowsLinkedDirectoriesAndWatchesFilesOutsideTheTree)
{
    // data/ a link to the show's files elsewhere.
    const fs::path elsewhere = root_.string() + "-elsewhere";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere / "images");
    fs::rename(root_ / "data", root_ / "data.old");
    fs::create_directory_symlink(elsewhere, root_ / "data");
    Changed();
    Write("data/images/a.png", "x");
    EXPECT_EQ(1u, Changed().count("data/images/a.png"));

    // A tracks' text beside the run directory.
    std::string error;
    ASSERT_TRUE(watcher_->WatchDirectory(elsewhere.string(), error)) << error;
    std::ofstream(elsewhere / "show.tracks") << "track";
    EXPECT_EQ(1u, Changed().count(elsewhere.string() + "/show.tracks"));
    EXPECT_FALSE(watcher_->WatchDirectory((root_ / "missing").string(), error));
    EXPECT_EQ((root_ / "missing").string() + ": No such file or directory", error);
    fs::remove_all(elsewhere);
}

TEST(TrackSource, CompilesTheTextOrKeepsTheLastGoodTracksWithFileAndLine)
{
    const fs::path path = fs::temp_directory_path() / ("kelvane-tracks-" + std::to_string(::getpid()) + ".tracks");
    std::ofstream(path) << "track \"[OVL:White]\"\n    0 0 hold\n    b4 1 linear\n";
    TrackSource source;
    std::vector<std::string> errors;
    ASSERT_TRUE(CompileTrackSource(path.string(), source, errors));
    EXPECT_TRUE(source.usable);
    ASSERT_EQ(1u, source.keys.count("[OVL:White]"));
    EXPECT_EQ(2u, source.keys["[OVL:White]"].size());
    EXPECT_EQ(1, source.lines["[OVL:White]"]);

    std::ofstream(path) << "track \"[OVL:White]\"\n    0 0 hold\n    b4 one linear\n";
    EXPECT_FALSE(CompileTrackSource(path.string(), source, errors));
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(0u, errors[0].find(path.string() + ":3: ")) << errors[0];
    EXPECT_EQ(2u, source.keys["[OVL:White]"].size());

    errors.clear();
    fs::remove(path);
    EXPECT_FALSE(CompileTrackSource(path.string(), source, errors));
    EXPECT_EQ(1u, errors.size());
    fs::create_directory(path);
    errors.clear();
    EXPECT_FALSE(CompileTrackSource(path.string(), source, errors));
    EXPECT_NE(std::string::npos, errors.at(0).find("not a regular file"));
    fs::remove(path);
    EXPECT_EQ(2u, source.keys["[OVL:White]"].size());
}

} // namespace
