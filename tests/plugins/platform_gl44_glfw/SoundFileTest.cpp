// Real recordings (sounds/, see its README) and files made from them: each
// plays from its first sample to its last decodable one, as ffmpeg, the
// reference decoder, decodes it; files cut short play what decodes and end;
// tags and leading bytes in front change nothing; formats that do not play
// are named.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AudioDevice.h"
#include "LogCapture.h"
#include "SoundAnalysis.h"
#include "SoundDecoder.h"
#include "SoundFiles.h"

namespace
{

using namespace morv;

std::string SoundPath(const std::string &name)
{
    return std::string(MORV_TEST_SOUNDS_DIR) + "/" + name;
}

// The largest difference between what the decoder gave (stereo) and the
// reference's frames (mono heard on both sides), over the reference's length.
float LargestDifference(const DecodedSound &decoded, const std::vector<float> &reference, int channels)
{
    float largest = 0.0f;
    const std::size_t frames = std::min(decoded.Frames(), reference.size() / std::size_t(channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t side = 0; side < 2; ++side)
        {
            float expected =
                reference[f * std::size_t(channels) + std::min<std::size_t>(side, std::size_t(channels) - 1)];
            largest = std::max(largest, std::fabs(decoded.stereo[f * 2 + side] - expected));
        }
    return largest;
}

struct Recording
{
    const char *name;
    int rate;
    // Frames that ffmpeg and libvorbisfile's count (soxi) agree on.
    std::int64_t frames;
    // Lossy decoders may differ from ffmpeg's by rounding.
    float tolerance;
};

class RealRecordingTest : public ::testing::TestWithParam<Recording>
{};

// A late start shows as a shorter length and as samples that match nowhere.
TEST_P(RealRecordingTest, PlaysFromItsFirstSampleToItsLast)
{
    const Recording &r = GetParam();
    std::vector<unsigned char> bytes = ReadBytes(SoundPath(r.name));
    ASSERT_FALSE(bytes.empty()) << SoundPath(r.name);
    DecodedSound decoded = DecodeSound(bytes, r.rate);
    ASSERT_TRUE(decoded.opened) << decoded.error;
    EXPECT_EQ(decoded.length, r.frames);
    EXPECT_EQ(std::int64_t(decoded.Frames()), r.frames);

    SoundFiles files;
    files.Write(r.name, bytes);
    int channels = 0;
    std::vector<float> reference = files.ReferenceDecode(r.name, channels);
    ASSERT_EQ(std::int64_t(reference.size()), r.frames * channels);
    EXPECT_LE(LargestDifference(decoded, reference, channels), r.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Files, RealRecordingTest,
                         ::testing::Values(
                             // Its setup header ends on the first audio page, which libsndfile and
                             // libvorbisfile's decoding take for a late start (387 ms lost).
                             Recording{"crash01.ogg", 44100, 57825, 1e-4f},
                             Recording{"applause.ogg", 44100, 90947, 1e-4f},
                             Recording{"bass_hit_c.flac", 44100, 26868, 0.0f},
                             Recording{"PowerSolar2.wav", 11025, 44168, 0.0f}),
                         [](const ::testing::TestParamInfo<Recording> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

// A file made for the tests: from a real recording or by ffmpeg.
struct Derived
{
    const char *name;
    // ffmpeg arguments that make it, or empty to copy the recording of that name.
    const char *make;
    int rate;
};

std::vector<unsigned char> MakeDerived(SoundFiles &files, const Derived &d)
{
    if (std::string(d.make).empty())
        return ReadBytes(SoundPath(d.name));
    return files.Ffmpeg(std::string("-i ") + SoundPath("applause.ogg") + " " + d.make, d.name);
}

class CutShortTest : public ::testing::TestWithParam<Derived>
{};

// Cut at 44 bytes, half and 97 %: the length is what the reference decodes
// of the cut file, never the header's promise, and the sound ends there; with
// nothing that decodes the file is refused.
TEST_P(CutShortTest, PlaysWhatDecodesAndEnds)
{
    const Derived &d = GetParam();
    SoundFiles files;
    const std::vector<unsigned char> whole = MakeDerived(files, d);
    ASSERT_GT(whole.size(), 1000u) << "could not make " << d.name;
    for (double part : {0.0, 0.5, 0.97, 1.0})
    {
        SCOPED_TRACE(std::string(d.name) + " cut to " + std::to_string(part));
        const std::size_t size = part == 0.0 ? 44 : std::size_t(double(whole.size()) * part);
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        const std::string name = "cut" + std::to_string(size) + "-" + d.name;
        files.Write(name, cut);
        int channels = 0;
        std::vector<float> reference = files.ReferenceDecode(name, channels);
        DecodedSound decoded = DecodeSound(cut, d.rate);
        if (reference.empty())
        {
            EXPECT_FALSE(decoded.opened) << decoded.length << " frames";
            continue;
        }
        ASSERT_TRUE(decoded.opened) << decoded.error;
        const std::int64_t frames = std::int64_t(reference.size()) / channels;
        EXPECT_EQ(decoded.length, frames);
        EXPECT_EQ(std::int64_t(decoded.Frames()), decoded.length);
        EXPECT_LE(LargestDifference(decoded, reference, channels), 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, CutShortTest,
                         ::testing::Values(Derived{"applause.ogg", "", 44100}, Derived{"crash01.ogg", "", 44100},
                                           Derived{"bass_hit_c.flac", "", 44100}, Derived{"PowerSolar2.wav", "", 11025},
                                           Derived{"applause.opus", "-c:a libopus -b:a 96k -page_duration 100000",
                                                   48000},
                                           Derived{"applause.wv", "-c:a wavpack", 44100}),
                         [](const ::testing::TestParamInfo<Derived> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

// Nothing that decodes: one line says so, and the stream never plays.
TEST(SoundFileCutShort, NothingThatDecodesIsRefusedWithALine)
{
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    for (const char *name : {"applause.ogg", "bass_hit_c.flac"})
    {
        std::vector<unsigned char> bytes = ReadBytes(SoundPath(name));
        bytes.resize(44);
        morv::test::LogCapture log;
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
        ASSERT_EQ(log.Lines().size(), 1u) << name;
        EXPECT_EQ(log.Lines()[0].text.rfind("cannot decode the sound data (44 bytes): ", 0), 0u) << log.Lines()[0].text;
        EXPECT_NE(log.Lines()[0].text.find(
                      std::string(name).find(".ogg") != std::string::npos ? "cut short" : "no sound that decodes"),
                  std::string::npos)
            << log.Lines()[0].text;
        stream->Play();
        EXPECT_FALSE(stream->IsPlaying());
    }
}

// The capture of a cut Ogg counted forever: the stream's length is what
// decodes, and playing it ends there.
TEST(SoundFileCutShort, ACutOggStreamEnds)
{
    std::vector<unsigned char> bytes = ReadBytes(SoundPath("applause.ogg"));
    bytes.resize(bytes.size() / 2);
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
    EXPECT_NEAR(stream->GetLength(), 25280.0 / 44100, 1.0 / 44100);
    stream->Play();
    for (int i = 0; i < 300 && stream->IsPlaying(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_NEAR(stream->GetPosition(), stream->GetLength(), 0.002);
}

class SeekTest : public ::testing::TestWithParam<Derived>
{};

// The clock's seeks (author mode, the editor) land on the sample they name:
// what plays after a seek is what plays there from the start.
TEST_P(SeekTest, LandsOnTheSampleItNames)
{
    const Derived &d = GetParam();
    SoundFiles files;
    const std::vector<unsigned char> bytes = MakeDerived(files, d);
    ASSERT_GT(bytes.size(), 1000u) << "could not make " << d.name;
    const DecodedSound whole = DecodeSound(bytes, d.rate);
    ASSERT_TRUE(whole.opened) << whole.error;
    sound::SoundDecoder decoder(bytes, d.rate);
    std::string error;
    ASSERT_TRUE(decoder.Open(error)) << error;
    // Opus decodes a little differently after a seek until its state settles.
    const float tolerance = std::string(d.name).find(".opus") != std::string::npos ? 2e-3f : 1e-6f;
    std::vector<float> block(2048 * 2);
    for (std::int64_t frame : {std::int64_t(1), std::int64_t(d.rate / 10), std::int64_t(whole.Frames() / 2),
                               std::int64_t(whole.Frames()) - 1000})
    {
        ASSERT_TRUE(decoder.Seek(frame)) << frame;
        const std::size_t got = decoder.Read(block.data(), 2048);
        ASSERT_EQ(got, std::min<std::size_t>(2048, whole.Frames() - std::size_t(frame))) << frame;
        float largest = 0.0f;
        for (std::size_t i = 0; i < got * 2; ++i)
            largest = std::max(largest, std::fabs(block[i] - whole.stereo[std::size_t(frame) * 2 + i]));
        EXPECT_LE(largest, tolerance) << "after a seek to " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SeekTest,
                         ::testing::Values(Derived{"crash01.ogg", "", 44100}, Derived{"bass_hit_c.flac", "", 44100},
                                           Derived{"applause.opus", "-c:a libopus -page_duration 100000", 48000},
                                           Derived{"applause.wv", "-c:a wavpack", 44100},
                                           Derived{"applause.mp3", "-c:a libmp3lame", 44100}),
                         [](const ::testing::TestParamInfo<Derived> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

// Ogg streams one after another (a chain) play one after another; from a
// stream whose rate differs on, the file stops, and a line says so.
TEST(SoundFileOgg, ChainedStreamsPlayInTurn)
{
    const std::vector<unsigned char> first = ReadBytes(SoundPath("applause.ogg"));
    const std::vector<unsigned char> second = ReadBytes(SoundPath("crash01.ogg"));
    std::vector<unsigned char> chain = first;
    chain.insert(chain.end(), second.begin(), second.end());
    const DecodedSound alone = DecodeSound(first, 44100);
    const DecodedSound then = DecodeSound(second, 44100);
    const DecodedSound both = DecodeSound(chain, 44100);
    ASSERT_TRUE(both.opened) << both.error;
    EXPECT_EQ(both.length, 90947 + 57825);
    EXPECT_EQ(both.notice, "");
    std::vector<float> expected = alone.stereo;
    expected.insert(expected.end(), then.stereo.begin(), then.stereo.end());
    EXPECT_TRUE(both.stereo == expected);

    SoundFiles files;
    const std::vector<unsigned char> other =
        files.Ffmpeg("-i " + SoundPath("applause.ogg") + " -ar 22050 -c:a libvorbis", "low.ogg");
    chain = first;
    chain.insert(chain.end(), other.begin(), other.end());
    const DecodedSound mixed = DecodeSound(chain, 44100);
    ASSERT_TRUE(mixed.opened) << mixed.error;
    EXPECT_EQ(mixed.length, 90947);
    EXPECT_EQ(
        mixed.notice,
        "the Ogg file plays its first 1 of 2 chained streams; stream 2: its rate or channels differ from the first");
}

// An ID3v2 tag: version, flags (0x10: a footer follows), syncsafe size, and
// that many bytes of frames.
std::vector<unsigned char> Id3v2Tag(unsigned char version, bool footer, std::size_t padding)
{
    std::vector<unsigned char> body = {'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0, 'T', 'i', 't', 'l', 'e'};
    body.resize(body.size() + padding, 0);
    const std::size_t size = body.size();
    std::vector<unsigned char> tag = {'I',
                                      'D',
                                      '3',
                                      version,
                                      0,
                                      (unsigned char)(footer ? 0x10 : 0),
                                      (unsigned char)((size >> 21) & 0x7F),
                                      (unsigned char)((size >> 14) & 0x7F),
                                      (unsigned char)((size >> 7) & 0x7F),
                                      (unsigned char)(size & 0x7F)};
    tag.insert(tag.end(), body.begin(), body.end());
    if (footer)
    {
        std::vector<unsigned char> end(tag.begin(), tag.begin() + 10);
        std::memcpy(end.data(), "3DI", 3);
        tag.insert(tag.end(), end.begin(), end.end());
    }
    return tag;
}

class TaggedTest : public ::testing::TestWithParam<Derived>
{};

// A WAV behind a tag played as MP3 (clipped noise from a quiet file); FLAC
// and Ogg behind one were refused. Every kind of tag in front changes nothing.
TEST_P(TaggedTest, PlaysAsWithoutTheTag)
{
    const Derived &d = GetParam();
    SoundFiles files;
    const std::vector<unsigned char> plain = MakeDerived(files, d);
    ASSERT_GT(plain.size(), 1000u) << "could not make " << d.name;
    const DecodedSound expected = DecodeSound(plain, d.rate);
    ASSERT_TRUE(expected.opened) << expected.error;

    std::vector<unsigned char> one = Id3v2Tag(3, false, 100);
    std::vector<unsigned char> twoWithFooter = Id3v2Tag(4, true, 0);
    std::vector<unsigned char> second = Id3v2Tag(3, false, 0);
    twoWithFooter.insert(twoWithFooter.end(), second.begin(), second.end());
    // Some taggers write zeros beyond the size they give.
    std::vector<unsigned char> paddedBeyond = Id3v2Tag(3, false, 0);
    paddedBeyond.resize(paddedBeyond.size() + 512, 0);
    for (const auto &tag : {one, twoWithFooter, paddedBeyond})
    {
        std::vector<unsigned char> tagged = tag;
        tagged.insert(tagged.end(), plain.begin(), plain.end());
        DecodedSound decoded = DecodeSound(tagged, d.rate);
        ASSERT_TRUE(decoded.opened) << decoded.error;
        EXPECT_EQ(decoded.length, expected.length);
        EXPECT_TRUE(decoded.stereo == expected.stereo) << tag.size() << "-byte tag";
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, TaggedTest,
                         ::testing::Values(Derived{"PowerSolar2.wav", "", 11025}, Derived{"bass_hit_c.flac", "", 44100},
                                           Derived{"applause.ogg", "", 44100},
                                           Derived{"applause.opus", "-c:a libopus", 48000},
                                           Derived{"applause.wv", "-c:a wavpack", 44100},
                                           Derived{"applause.mp3", "-c:a libmp3lame", 44100}),
                         [](const ::testing::TestParamInfo<Derived> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

// Bytes before the first MPEG frame (what some rippers and taggers leave):
// found past them as players do, and never taken for frames themselves.
TEST(SoundFileMp3, PlaysPastLeadingBytes)
{
    SoundFiles files;
    const std::vector<unsigned char> mp3 =
        files.Ffmpeg("-i " + SoundPath("applause.ogg") + " -c:a libmp3lame", "clean.mp3");
    ASSERT_GT(mp3.size(), 1000u);
    const DecodedSound expected = DecodeSound(mp3, 44100);
    ASSERT_TRUE(expected.opened) << expected.error;

    std::mt19937 random(29);
    std::vector<unsigned char> noise(3000);
    for (unsigned char &byte : noise)
        byte = (unsigned char)(random() & 0xFF);
    // A frame header whose frame is noise, then a lone sync.
    std::vector<unsigned char> falseStart = {0xFF, 0xFB, 0x90, 0x64};
    falseStart.resize(417, 0x55);
    falseStart.push_back(0xFF);
    falseStart.push_back(0xFB);
    for (const auto &leading : {noise, falseStart, std::vector<unsigned char>(7, 0)})
    {
        std::vector<unsigned char> bytes = leading;
        bytes.insert(bytes.end(), mp3.begin(), mp3.end());
        DecodedSound decoded = DecodeSound(bytes, 44100);
        ASSERT_TRUE(decoded.opened) << decoded.error;
        EXPECT_EQ(decoded.length, expected.length) << leading.size() << " leading bytes";
        EXPECT_TRUE(decoded.stereo == expected.stereo) << leading.size() << " leading bytes";
    }
}

// What does not play is named, with what does, in one line.
TEST(SoundFileFormats, ThoseThatDoNotPlayAreNamed)
{
    SoundFiles files;
    const std::string input = "-i " + SoundPath("applause.ogg") + " ";
    struct Case
    {
        std::vector<unsigned char> bytes;
        const char *named;
    } cases[] = {
        {files.Ffmpeg(input + "-ar 16000 -ac 1 -c:a libspeex", "speech.spx"), "Ogg with Speex, which does not play"},
        {files.Ffmpeg(input + "-c:a flac", "lossless.oga"), "Ogg with FLAC, which does not play"},
        {files.Ffmpeg(input + "-c:a aac", "music.m4a"), "MP4/M4A (AAC or ALAC) does not play"},
        {std::vector<unsigned char>(2000, 'x'), "no sound format that plays"},
    };
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    for (const Case &c : cases)
    {
        ASSERT_GT(c.bytes.size(), 1000u) << c.named;
        morv::test::LogCapture log;
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(c.bytes.data(), int(c.bytes.size())));
        ASSERT_EQ(log.Lines().size(), 1u) << c.named;
        const std::string &line = log.Lines()[0].text;
        EXPECT_NE(line.find(c.named), std::string::npos) << line;
        EXPECT_NE(line.find("formats that play: WAV"), std::string::npos) << line;
        EXPECT_EQ(stream->GetLength(), 0.0f);
    }
}

} // namespace
