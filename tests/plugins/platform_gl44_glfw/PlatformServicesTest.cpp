// The staged plug-in's file system, audio device and input manager, reached
// through the engine as the player reaches them.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include <morv/Audio.h>
#include <morv/Engine.h>
#include <morv/Platform.h>

#include "GlErrorCheck.h"

#include "SoundFiles.h"
#include "TemporaryDirectory.h"

namespace
{

namespace fs = std::filesystem;
using morv::Engine;

// A run directory of its own: the staged plug-ins and a "data" directory.
class PlatformServicesTest : public ::testing::Test
{
protected:
    GlErrorCheck glErrors_;
    void SetUp() override
    {
        // The run directory is built in SetUp so the assertion can stop the test. TearDown shuts
        // the engine down before resetting run_, which deletes the directory with the plug-in
        // links and data.
        run_ = std::make_unique<morv::test::RunDirectory>("morv-run");
        ASSERT_FALSE(run_->Root().empty());
        run_->LinkStagedPlugins(MORV_STAGE_DIR);
        // The file goes under data/, the directory the engine's file system is rooted at.
        run_->WriteFile("data/text/hello.txt", "hello");
    }
    void TearDown() override
    {
        Engine::Terminate();
        run_.reset();
    }

    std::unique_ptr<morv::test::RunDirectory> run_;
};

TEST_F(PlatformServicesTest, FilesystemIsRootedAtData)
{
    Engine::Initialize("gl44-glfw");
    ASSERT_NE(Engine::gFilesystem, nullptr);
    EXPECT_TRUE(Engine::gFilesystem->Exists("text/hello.txt"));
    // Names are relative to data, so repeating the "data/" prefix finds nothing.
    EXPECT_FALSE(Engine::gFilesystem->Exists("data/text/hello.txt"));
    std::unique_ptr<morv::IFile> file(Engine::gFilesystem->Open("text/hello.txt"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->ReadText(), "hello");
}

TEST_F(PlatformServicesTest, ContextBringsSoundAndInput)
{
    Engine::Initialize("gl44-glfw");
    // The audio device and input manager are checked only after CreateContext has run.
    Engine::CreateContext(64, 48, false);
    ASSERT_NE(Engine::gAudioDevice, nullptr);
    ASSERT_NE(Engine::gInputManager, nullptr);

    SoundFiles files;
    std::vector<unsigned char> wav = files.Make("tone.wav", "-r 44100 -c 2 -b 16", "synth 0.3 sine 440 vol 0.5");
    std::unique_ptr<morv::audio::IAudioStream> stream(Engine::gAudioDevice->CreateStream(wav.data(), int(wav.size())));
    // 0.3 s at 44100 Hz is 13230 frames; the tolerance is one frame's duration.
    EXPECT_NEAR(stream->GetLength(), 0.3, 1.0 / 44100);
    stream->Play();
    EXPECT_TRUE(stream->IsPlaying());

    Engine::gInputManager->Update();
    EXPECT_TRUE(Engine::gInputManager->HasKeyboard());
    // No key is held during the test, so Escape reads as up after the Update.
    EXPECT_FALSE(Engine::gInputManager->IsKeyDown(morv::EKey::Escape));
}

} // namespace
