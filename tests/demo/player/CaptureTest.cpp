// The capture's pieces that need no display: output formats, size limits,
// the checks on the files it writes, ffmpeg's end, progress lines.
#include "CaptureFiles.h"
#include "CaptureFormat.h"
#include "CaptureProgress.h"
#include "CaptureSetup.h"
#include "ProcessPipe.h"
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kelvane;

namespace fs = std::filesystem;

TEST(CaptureFormat, ExtensionAndCodecMustFit)
{
    // Each row is one call to ResolveCaptureFormat: the inputs, whether they are accepted, and
    // then either the codec expected or a piece of the error text expected.
    struct Case
    {
        const char *path;
        const char *codec;
        int quality;
        bool accepted;
        // Read only for accepted rows; refused rows carry H264 merely to fill the field.
        CaptureCodec codecChosen;
        // Matched as a substring, so a row pins only the part of the message it names.
        const char *errorPart;
    };
    // The rows show the rules. The extension's case does not matter (b.MOV), a trailing "/" means
    // PNG frames in a directory, and .mkv takes h264 or ffv1. A dot in a directory name or a bare
    // ".mp4" counts as no extension, and a quality is refused for ffv1 and png.
    const Case cases[] = {
        {"out.mp4", "", -1, true, CaptureCodec::H264, ""},
        {"a/b.MOV", "", 30, true, CaptureCodec::H264, ""},
        {"out.mkv", "h264", -1, true, CaptureCodec::H264, ""},
        {"out.mkv", "ffv1", -1, true, CaptureCodec::Ffv1, ""},
        {"frames/", "", -1, true, CaptureCodec::Png, ""},
        {"frames/", "png", -1, true, CaptureCodec::Png, ""},
        {"out.avi", "", -1, false, CaptureCodec::H264, "(unknown extension \".avi\"): give OUT.mp4"},
        {"out", "", -1, false, CaptureCodec::H264, "(no extension)"},
        {"dir.d/out", "", -1, false, CaptureCodec::H264, "(no extension)"},
        {".mp4", "", -1, false, CaptureCodec::H264, "(no extension)"},
        {"out.mp4", "ffv1", -1, false, CaptureCodec::H264, "give OUT.mkv"},
        {"out.mp4", "png", -1, false, CaptureCodec::H264, "directory ending in \"/\""},
        {"frames/", "h264", -1, false, CaptureCodec::H264, "writes a video file"},
        {"out.mkv", "ffv1", 10, false, CaptureCodec::H264, "takes none"},
        {"frames/", "", 10, false, CaptureCodec::H264, "takes none"},
        {"out.mp4", "theora", -1, false, CaptureCodec::H264, "unknown codec"},
    };
    for (const Case &c : cases)
    {
        // Made fresh for each row so that one row's result cannot leak into the next.
        CaptureFormat format;
        std::string error;
        // The path and codec are streamed so that a failing row names itself.
        EXPECT_EQ(ResolveCaptureFormat(c.path, c.codec, c.quality, format, error), c.accepted)
            << c.path << " " << c.codec;
        if (c.accepted)
            EXPECT_EQ(format.codec, c.codecChosen) << c.path;
        else
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.path << ": " << error;
    }
}

TEST(CaptureFormat, SizesBeyondFfmpegsLimitAreRefusedBeforeAnything)
{
    std::string error;
    // A width of 16384 passes while the height stays at 16000; once both reach 16384 the size is
    // refused, and the error names it as WxH.
    EXPECT_TRUE(CheckCaptureSize(CaptureCodec::H264, 1280, 720, error));
    EXPECT_TRUE(CheckCaptureSize(CaptureCodec::H264, 16384, 16000, error));
    EXPECT_FALSE(CheckCaptureSize(CaptureCodec::H264, 16384, 16384, error));
    EXPECT_NE(error.find("16384x16384"), std::string::npos) << error;
    // H.264 pads 16383 to 16384.
    EXPECT_FALSE(CheckCaptureSize(CaptureCodec::H264, 16383, 16383, error));
    // PNG frames are held to the same size limit here as H.264.
    EXPECT_FALSE(CheckCaptureSize(CaptureCodec::Png, 16384, 16384, error));
}

TEST(CaptureSetup, FramesLieOnOneGridAndStillsBesideTheOutput)
{
    // Partial frames round up: 0.01 s at 60 fps is 0.6 frames and gives frame 1. Meanwhile 2/3 s
    // at 60 fps must land on exactly 40, even though the product is inexact in double.
    EXPECT_EQ(FrameAtOrAfter(0.1, 30), 3);
    EXPECT_EQ(FrameAtOrAfter(19.5, 4), 78);
    EXPECT_EQ(FrameAtOrAfter(2.0 / 3.0, 60), 40);
    EXPECT_EQ(FrameAtOrAfter(0.01, 60), 1);

    CaptureRequest request;
    request.output = "out/show.mp4";
    // The still's name puts the time in seconds after the output's stem. For a directory output it
    // goes inside it as still_, and with no output it goes to the bare file name.
    EXPECT_EQ(StillPath(request, 12.5), "out/show_12.5s.png");
    request.output = "frames/";
    EXPECT_EQ(StillPath(request, 6), "frames/still_6s.png");
    request.output.clear();
    EXPECT_EQ(StillPath(request, 60), "still_60s.png");
}

TEST(CaptureSetup, ChunksSplitTheRangeWithoutGapOrOverlap)
{
    CaptureRequest request;
    request.output = "o.mkv";
    request.fps = 10;
    request.from = 1.0;
    request.to = 5.0;
    CaptureFormat format;
    // The range starts at 1.0 s × 10 fps = frame 10, so the first chunk must start there.
    long next = 10;
    for (int k = 1; k <= 3; ++k)
    {
        // Chunks are numbered from 1 up to chunks.
        request.chunk = k;
        request.chunks = 3;
        CapturePlan plan;
        // 68.0 is the music's length in seconds; the range of 1 to 5 s lies inside it.
        ASSERT_TRUE(PlanCapture(request, format, 68.0, "data/music.ogg", plan));
        EXPECT_EQ(plan.firstFrame, next);
        EXPECT_TRUE(plan.soundtrack.empty()) << "a chunk carries no sound";
        // Each chunk must start where the one before it ended, which leaves no gap or overlap
        // between them.
        next = plan.endFrame;
    }
    // 5.0 s × 10 fps = 50, so the last chunk ends exactly at the range's end.
    EXPECT_EQ(next, 50);
}

TEST(CaptureSetup, TheMusicBoundsTheRange)
{
    CaptureRequest request;
    request.output = "o.mp4";
    request.fps = 10;
    CaptureFormat format;
    CapturePlan plan;
    // Past the end: clamped.
    request.to = 500.0;
    ASSERT_TRUE(PlanCapture(request, format, 68.25, "data/m.ogg", plan));
    // 68.25 s × 10 fps is 682.5 frames; the end rounds up to 683, so the last half frame is kept.
    EXPECT_EQ(plan.endFrame, 683);
    // Starting past the end: refused.
    request.from = 70.0;
    EXPECT_FALSE(PlanCapture(request, format, 68.25, "data/m.ogg", plan));
    // No music and no --to: nothing says where to stop.
    request.from = 0.0;
    request.to = -1.0;
    // A music length of 0 with no soundtrack path leaves no end to clamp to.
    EXPECT_FALSE(PlanCapture(request, format, 0.0, "", plan));
    // A still outside the range.
    request.to = 3.0;
    request.stills = {4.0};
    // 4.0 s lies past the 3.0 s end, so the whole plan is refused rather than the still dropped.
    EXPECT_FALSE(PlanCapture(request, format, 68.25, "data/m.ogg", plan));
}

class CaptureFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps runs apart; remove_all clears anything an earlier run with the same
        // id left behind.
        root_ = fs::temp_directory_path() / ("kelvane-files-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data" / "music");
        // "music" is 5 bytes; a later check uses that size to show the file was never truncated.
        std::ofstream(root_ / "data" / "music" / "song.ogg") << "music";
        std::ofstream(root_ / "old.mp4") << "video";
        // A link named like an output but pointing into the inputs.
        fs::create_symlink(root_ / "data" / "music" / "song.ogg", root_ / "link.mp4");
        // Only data is an input directory; anywhere else under root_ is a place a capture may
        // write.
        rules_.inputDirectories = {(root_ / "data").string()};
    }
    void TearDown() override { fs::remove_all(root_); }
    // The absolute path under root_, as the checks receive it.
    std::string At(const std::string &name) const { return (root_ / name).string(); }

    fs::path root_;
    CaptureFileRules rules_;
};

TEST_F(CaptureFiles, NeverAnInputAndNeverAnExistingFileUnlessAsked)
{
    std::string error;
    EXPECT_TRUE(CheckCaptureFile(At("new.mp4"), rules_, error)) << error;
    // Any spelling of a file the show reads, even through a link, even with --overwrite.
    rules_.overwrite = true;
    for (const std::string &path :
         {At("data/music/song.ogg"), At("data/../data/./music/song.ogg"), At("link.mp4"), At("data/new.mp4")})
    {
        EXPECT_FALSE(CheckCaptureFile(path, rules_, error)) << path;
        EXPECT_NE(error.find("the show reads"), std::string::npos) << error;
    }
    // An existing file outside the inputs passes only while overwrite is set.
    EXPECT_TRUE(CheckCaptureFile(At("old.mp4"), rules_, error)) << error;
    rules_.overwrite = false;
    EXPECT_FALSE(CheckCaptureFile(At("old.mp4"), rules_, error));
    EXPECT_NE(error.find("--overwrite"), std::string::npos) << error;
    // The parent directory must already exist; this check does not create it.
    EXPECT_FALSE(CheckCaptureFile(At("missing/new.mp4"), rules_, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(CheckCaptureFile(At("data"), rules_, error));
    // No check above opened the input for writing: it still holds its 5 bytes.
    EXPECT_EQ(fs::file_size(root_ / "data" / "music" / "song.ogg"), 5u);
}

TEST_F(CaptureFiles, ALinkOrFifoWhereACaptureGoesIsRefusedEvenWithOverwrite)
{
    // A link shipped in the show where a still or a video is to be written.
    std::ofstream(root_ / "precious.txt") << "precious";
    // The link target is relative, so it resolves beside the link inside root_.
    fs::create_symlink("precious.txt", root_ / "still_1s.png");
    ASSERT_EQ(mkfifo((root_ / "fifo.mp4").c_str(), 0600), 0);
    rules_.overwrite = true;
    std::string error;
    EXPECT_FALSE(CheckCaptureFile(At("still_1s.png"), rules_, error));
    // The whole message is pinned: the quoted path, the kind of file found, and the two ways out.
    EXPECT_EQ(error, "refusing to capture to \"" + At("still_1s.png") +
                         "\": it is a symbolic link, not a regular file; remove it or choose another name");
    EXPECT_FALSE(CheckCaptureFile(At("fifo.mp4"), rules_, error));
    EXPECT_NE(error.find("it is a FIFO, not a regular file"), std::string::npos) << error;

    // Among earlier frames, with or without --overwrite.
    fs::create_directories(root_ / "frames");
    // From inside frames, the link reaches precious.txt one level up.
    fs::create_symlink("../precious.txt", root_ / "frames" / "frame_00003.png");
    // A single earlier frame that is a link refuses the whole directory, even with overwrite.
    EXPECT_FALSE(PrepareCaptureDirectory(At("frames/"), rules_, error));
    EXPECT_EQ(error, "refusing to capture to \"" + At("frames/") + "\": \"" + At("frames/frame_00003.png") +
                         "\" is a symbolic link, not a regular file; remove it");
}

TEST_F(CaptureFiles, FrameDirectories)
{
    std::string error;
    // The nested path is created, parents included.
    EXPECT_TRUE(PrepareCaptureDirectory(At("frames/a/"), rules_, error)) << error;
    EXPECT_TRUE(fs::is_directory(root_ / "frames" / "a"));
    std::ofstream(root_ / "frames" / "a" / "frame_00000.png") << "png";
    // One earlier frame in the directory is enough to refuse it without overwrite.
    EXPECT_FALSE(PrepareCaptureDirectory(At("frames/a/"), rules_, error));
    EXPECT_NE(error.find("--overwrite"), std::string::npos) << error;
    rules_.overwrite = true;
    EXPECT_TRUE(PrepareCaptureDirectory(At("frames/a/"), rules_, error)) << error;
    // A frames directory inside the inputs is refused even with overwrite, and the next line shows
    // it was refused before being created.
    EXPECT_FALSE(PrepareCaptureDirectory(At("data/frames/"), rules_, error));
    EXPECT_FALSE(fs::exists(root_ / "data" / "frames"));
}

TEST(ProcessPipe, TheEndOfTheChildIsNamed)
{
    ProcessPipe process;
    std::string error;
    // The shell kills itself, so Finish sees an end by signal rather than an exit code.
    ASSERT_TRUE(process.Start({"sh", "-c", "kill -KILL $$"}, error)) << error;
    ProcessPipe::Status status = process.Finish();
    EXPECT_EQ(status.signal, SIGKILL);
    EXPECT_EQ(VideoEncoder::DescribeEnd(status), "killed by signal 9 (SIGKILL, Killed)");

    // The same ProcessPipe is started again after Finish.
    ASSERT_TRUE(process.Start({"sh", "-c", "exit 3"}, error));
    status = process.Finish();
    EXPECT_EQ(VideoEncoder::DescribeEnd(status), "exit status 3");

    // A missing program fails at Start, not at Finish.
    EXPECT_FALSE(process.Start({"no-such-program-here"}, error));
    EXPECT_FALSE(ProcessPipe::InPath("no-such-program-here"));
    EXPECT_TRUE(ProcessPipe::InPath("sh"));
}

TEST(ProcessPipe, ErrorsAreKeptOutputIsReadAndAStopEndsTheChild)
{
    ProcessPipe process;
    std::string error;
    // The final true makes Start keep the child's standard error for ErrorOutput; an exit status
    // of 0 does not discard it.
    ASSERT_TRUE(process.Start({"sh", "-c", "echo 'Error writing trailer: No space left on device' >&2"}, error, true));
    EXPECT_EQ(process.Finish().code, 0);
    EXPECT_EQ(process.ErrorOutput(), "Error writing trailer: No space left on device\n");

    std::string output;
    // Run waits for the child and returns its standard output in output.
    EXPECT_TRUE(ProcessPipe::Run({"sh", "-c", "echo 960"}, output, error)) << error;
    EXPECT_EQ(output, "960\n");
    EXPECT_FALSE(ProcessPipe::Run({"sh", "-c", "exit 1"}, output, error));
    // On a nonzero status, error names the program and the status.
    EXPECT_EQ(error, "sh ended with status 1");

    // A child that would wait for ever is asked to end once stop says so.
    ASSERT_TRUE(process.Start({"sleep", "60"}, error));
    int asked = 0;
    // The stop callback returns true on its fourth call; the child is then ended with SIGTERM
    // instead of sleeping out its 60 s.
    const ProcessPipe::Status status = process.Finish([&] { return ++asked > 3; });
    EXPECT_EQ(status.signal, SIGTERM);
}

TEST(CaptureProgress, PlainLinesWhenNotATerminal)
{
    // The same three updates run once as a plain stream and once as a terminal.
    for (bool terminal : {false, true})
    {
        // tmpfile gives a real FILE that the text can be read back from.
        std::FILE *out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        CaptureProgress progress(3, terminal, out);
        for (long done = 1; done <= 3; ++done)
            progress.Update(done);
        progress.Finish(3);
        // Rewind so that fread starts from the first byte written.
        std::rewind(out);
        std::string text;
        char buffer[512];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof(buffer), out)) > 0)
            text.append(buffer, got);
        std::fclose(out);
        // Only the terminal form rewrites its line with '\r'; the plain form must contain none.
        EXPECT_EQ(text.find('\r') != std::string::npos, terminal) << text;
        EXPECT_NE(text.find("Kelvane: capture frame 3/3 (100%), "), std::string::npos) << text;
        EXPECT_NE(text.find(" fps, 0:00 left"), std::string::npos) << text;
        // Both forms end with a newline, so later output starts on a fresh line.
        EXPECT_EQ(text.back(), '\n');
    }
}
