/*
 * Tests VideoEncoder, which drives ffmpeg. The first test covers only the argument list that
 * Arguments builds. The others run real ffmpeg, ffprobe and sox through the shell in a temporary
 * directory for each process. They check that PNG frames come out the right way up, that a video
 * carries its soundtrack and ends with the frames, that failure is reported, and that an earlier
 * output is replaced only by a whole capture.
 */
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace kelvane;

namespace fs = std::filesystem;

namespace
{

std::string RunCommand(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, got);
    pclose(pipe);
    return out;
}

// Frame f: a horizontal gradient whose bottom row (written first) is red.
std::vector<uint8_t> Frame(int width, int height, int f)
{
    // Four bytes a pixel, in RGBA order.
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t *p = &pixels[static_cast<size_t>((y * width + x) * 4)];
            p[0] = y == 0 ? 255 : 0;
            // Green runs from 0 to 255 across the row: with width 8, x = 7 gives 7 * 255 / 7 =
            // 255.
            p[1] = static_cast<uint8_t>(x * 255 / (width - 1));
            // Blue is 60 times the frame number, so a decoded frame shows which frame it was:
            // frame 1 is 60.
            p[2] = static_cast<uint8_t>(f * 60);
            p[3] = 255;
        }
    return pixels;
}

class VideoEncoderFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id in the name keeps concurrent test runs apart; the directory is emptied
        // before each test and removed after it.
        dir_ = fs::temp_directory_path() / ("kelvane-capture-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

} // namespace

TEST(VideoEncoder, PathsReachFfmpegAsPlainFiles)
{
    VideoEncoder::Settings settings;
    // A name starting with "-" and holding "%" must reach ffmpeg as a file: it gets a "file:"
    // prefix and a doubled "%". A name ending in "/" gets the frame pattern frame_%05d.png
    // appended.
    settings.output = "-y 100%/";
    settings.width = 4;
    settings.height = 2;
    std::vector<std::string> args = VideoEncoder::Arguments(settings);
    EXPECT_EQ(args.front(), "ffmpeg");
    EXPECT_EQ(args.back(), "file:-y 100%%/frame_%05d.png");

    // Something that looks like a URL gets the same prefix, and so does a soundtrack path given
    // with "-i".
    settings.output = "http://example/x.mp4";
    settings.soundtrack = "-i music.ogg";
    args = VideoEncoder::Arguments(settings);
    EXPECT_EQ(args.back(), "file:http://example/x.mp4");
    EXPECT_NE(std::find(args.begin(), args.end(), "file:-i music.ogg"), args.end());

    // Written under a scratch name, the container still follows the output's name.
    settings.output = "show.mkv";
    settings.writeTo = ".#show.mkv.AbCdEf";
    args = VideoEncoder::Arguments(settings);
    EXPECT_EQ(args.back(), "file:.#show.mkv.AbCdEf");
    const std::vector<std::string> matroska = {"-f", "matroska"};
    // The scratch name has no extension ffmpeg knows, so the container is named with "-f" from the
    // ".mkv" output.
    EXPECT_NE(std::search(args.begin(), args.end(), matroska.begin(), matroska.end()), args.end());
}

TEST_F(VideoEncoderFiles, PngFramesShowTheTopRowFirst)
{
    VideoEncoder::Settings settings;
    settings.output = dir_.string() + "/frames/";
    settings.width = 8;
    settings.height = 4;
    fs::create_directories(settings.output);
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(settings));
    for (int f = 0; f < 3; ++f)
        ASSERT_TRUE(encoder.WriteFrame(Frame(8, 4, f).data()));
    ASSERT_TRUE(encoder.Close());

    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(fs::exists(settings.output + "frame_0000" + std::to_string(f) + ".png")) << f;
    const std::string raw = RunCommand("ffmpeg -loglevel error -i '" + settings.output +
                                       "frame_00001.png' -f rawvideo -pix_fmt rgba - 2>/dev/null");
    // 8 by 4 pixels at 4 bytes each is 128 bytes.
    ASSERT_EQ(raw.size(), 8u * 4u * 4u);
    // The bottom row written first is the last row of the picture.
    EXPECT_EQ(static_cast<uint8_t>(raw[(3 * 8) * 4]), 255);
    EXPECT_EQ(static_cast<uint8_t>(raw[0]), 0);
    // The top-left pixel has blue 60, which is frame 1.
    EXPECT_EQ(static_cast<uint8_t>(raw[2]), 60);
}

TEST_F(VideoEncoderFiles, VideoCarriesTheSoundtrack)
{
    const std::string music = (dir_ / "music.wav").string();
    // Makes three seconds of a 440 Hz tone; the test fails if sox is missing.
    ASSERT_EQ(std::system(("sox -n -r 44100 -c 2 '" + music + "' synth 3 sine 440 2>/dev/null").c_str()), 0);
    VideoEncoder::Settings settings;
    settings.output = (dir_ / "out.mp4").string();
    settings.width = 33;
    settings.height = 17;
    settings.fps = 10;
    settings.soundtrack = music;
    settings.soundtrackStart = 1.0;
    VideoEncoder encoder;
    ASSERT_TRUE(encoder.Open(settings));
    for (int f = 0; f < 10; ++f)
        ASSERT_TRUE(encoder.WriteFrame(Frame(33, 17, f).data()));
    ASSERT_TRUE(encoder.Close());

    const std::string streams = RunCommand(
        "ffprobe -v error -show_entries stream=codec_type,width,height -of csv=p=0 '" + settings.output + "'");
    // The odd 33 by 17 size comes out as 34 by 18.
    EXPECT_NE(streams.find("video,34,18"), std::string::npos) << streams;
    EXPECT_NE(streams.find("audio"), std::string::npos) << streams;
    const double duration = std::atof(
        RunCommand("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + settings.output + "'").c_str());
    // Ten frames at 10 fps last a second. The audio starts 1 s into the 3 s tone, and the file
    // still lasts about a second, so it ends with the frames.
    EXPECT_NEAR(duration, 1.0, 0.15);
}

TEST_F(VideoEncoderFiles, FailureIsReported)
{
    VideoEncoder::Settings settings;
    settings.output = (dir_ / "missing-dir" / "out.mp4").string();
    settings.width = 8;
    settings.height = 8;
    VideoEncoder encoder;
    EXPECT_FALSE(encoder.Open(settings));

    // ffmpeg that stops taking frames (a size it refuses) fails the file, which is then not kept.
    settings.output = (dir_ / "out.mp4").string();
    settings.width = 0;
    // Open still succeeds at width 0; the failure only shows later, once frames are written.
    ASSERT_TRUE(encoder.Open(settings));
    std::vector<uint8_t> frame(8 * 8 * 4, 0);
    // The write's result is not checked, because the failure may show here or only at Close.
    encoder.WriteFrame(frame.data());
    EXPECT_FALSE(encoder.Close());
    EXPECT_FALSE(encoder.Kept());
    EXPECT_FALSE(fs::exists(settings.output));
}

// An earlier video is replaced only by a whole capture; a stopped one is
// kept where there was none. No scratch file is left either way.
TEST_F(VideoEncoderFiles, AnEarlierVideoGoesOnlyForAWholeOne)
{
    VideoEncoder::Settings settings;
    settings.output = (dir_ / "out.mkv").string();
    settings.width = 16;
    settings.height = 8;
    settings.fps = 10;
    // "the earlier video" is 17 bytes, the size checked below.
    std::ofstream(settings.output) << "the earlier video";
    auto capture = [&](bool whole) {
        VideoEncoder encoder;
        EXPECT_TRUE(encoder.Open(settings));
        for (int f = 0; f < 3; ++f)
            EXPECT_TRUE(encoder.WriteFrame(Frame(16, 8, f).data()));
        EXPECT_TRUE(encoder.Close(whole));
        EXPECT_EQ(encoder.FramesWritten(), 3);
        return encoder.Kept();
    };
    // A capture that is not whole is not kept while an earlier video exists, and the earlier
    // video's 17 bytes are untouched.
    EXPECT_FALSE(capture(false));
    EXPECT_EQ(fs::file_size(settings.output), 17u);
    EXPECT_TRUE(capture(true));
    // The whole capture replaced the file, which now holds the three frames as three packets.
    EXPECT_EQ(RunCommand("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" +
                         settings.output + "'"),
              "3\n");
    fs::remove(settings.output);
    // With no earlier video, a capture that is not whole is kept.
    EXPECT_TRUE(capture(false));
    EXPECT_TRUE(fs::exists(settings.output));
    for (const auto &entry : fs::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().rfind(".#", 0), std::string::npos) << entry.path();
}
