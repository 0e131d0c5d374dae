// What is heard: rate conversion, channels mixed down to stereo at their own
// level, lengths that match what plays, and files that are no sound. The
// output is recorded by SDL's "disk" driver, which writes exactly what the
// device receives, or taken from the decoder that feeds it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AudioDevice.h"
#include "LogCapture.h"
#include "SoundAnalysis.h"
#include "SoundDecoder.h"
#include "SoundFiles.h"

namespace
{

using namespace morv;
constexpr double kPi = 3.14159265358979323846;
constexpr int kOutputRate = 44100;

// A float WAV of the given channels and rate; sample(frame, channel).
std::vector<unsigned char> MakeWav(const std::string &path, int rate, int channels, long frames,
                                   const std::function<float(long, int)> &sample)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<float> data(std::size_t(frames) * std::size_t(channels));
    for (long f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data[std::size_t(f) * std::size_t(channels) + std::size_t(c)] = sample(f, c);
    sf_writef_float(file, data.data(), frames);
    sf_close(file);
    return ReadBytes(path);
}

// Plays the bytes to their end on SDL's disk driver; the stereo samples it wrote.
std::vector<float> RecordOutput(SoundFiles &files, const std::vector<unsigned char> &bytes)
{
    const std::string raw = files.Path("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    {
        sound::AudioDevice device;
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
        stream->Play();
        while (stream->IsPlaying())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::vector<unsigned char> written = ReadBytes(raw);
    std::vector<float> samples(written.size() / sizeof(float));
    std::memcpy(samples.data(), written.data(), samples.size() * sizeof(float));
    return samples;
}

// Where the sound starts in the recording (the device may start with silence).
std::size_t FirstSound(const std::vector<float> &stereo)
{
    std::size_t frame = 0;
    while (frame * 2 + 1 < stereo.size() && stereo[frame * 2] == 0.0f && stereo[frame * 2 + 1] == 0.0f)
        ++frame;
    return frame;
}

struct ResampleCase
{
    int rate;
    double tone;
};

class ResampleTest : public ::testing::TestWithParam<ResampleCase>
{};

// On the device: every other frequency of the output, the alias of a linear
// interpolation included (11.1 kHz for 15 kHz at 48 kHz), lies at least 110 dB
// below the tone.
TEST_P(ResampleTest, AliasesLieFarBelowTheTone)
{
    const ResampleCase &c = GetParam();
    SoundFiles files;
    std::vector<unsigned char> wav = MakeWav(files.Path("tone.wav"), c.rate, 1, c.rate, [&](long f, int) {
        return float(0.5 * std::sin(2.0 * kPi * c.tone * double(f) / c.rate));
    });
    ASSERT_FALSE(wav.empty());
    std::vector<float> out = RecordOutput(files, wav);
    const std::size_t start = FirstSound(out);
    const std::size_t window = 16384;
    ASSERT_GE(out.size() / 2, start + 12000 + window) << "the output lacks frames";
    const std::size_t first = start + 12000;
    const double tone = ToneAmplitude(out, 2, 0, first, window, kOutputRate, c.tone);
    EXPECT_NEAR(Decibels(tone / 0.5), 0.0, 0.01);
    const Component other = StrongestOther(out, 2, 0, first, window, kOutputRate, {c.tone}, 60.0);
    EXPECT_LE(Decibels(other.amplitude / tone), -110.0) << "strongest other frequency " << other.hz << " Hz";
    // Both sides hear the mono tone alike.
    EXPECT_NEAR(ToneAmplitude(out, 2, 1, first, window, kOutputRate, c.tone), tone, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleTest,
                         ::testing::Values(ResampleCase{48000, 15000.0}, ResampleCase{22050, 9000.0}),
                         [](const ::testing::TestParamInfo<ResampleCase> &info) {
                             return "from" + std::to_string(info.param.rate);
                         });

struct PassbandCase
{
    int rate;
    // Of the file's Nyquist frequency.
    double fraction;
};

class PassbandTest : public ::testing::TestWithParam<PassbandCase>
{};

// A tone near the top of a file's band keeps its level (libsamplerate's
// medium converter gave -2.1 dB at 90 % and -20 dB at 95 %), and nothing else
// comes within 110 dB of it. From 96 kHz, tones above the output's band are
// gone, not folded back into it.
TEST_P(PassbandTest, ToneKeepsItsLevelAndNothingElseIsHeard)
{
    const PassbandCase &c = GetParam();
    const double hz = c.fraction * c.rate / 2;
    SoundFiles files;
    std::vector<unsigned char> wav = MakeWav(files.Path("tone.wav"), c.rate, 1, long(c.rate) * 2, [&](long f, int) {
        return float(0.5 * std::sin(2.0 * kPi * hz * double(f) / c.rate));
    });
    DecodedSound out = DecodeSound(wav, kOutputRate);
    ASSERT_TRUE(out.opened) << out.error;
    ASSERT_EQ(out.Frames(), std::size_t(2 * kOutputRate));
    const std::size_t first = 10000;
    const std::size_t window = 65536;
    if (hz < kOutputRate / 2)
    {
        const double tone = ToneAmplitude(out.stereo, 2, 0, first, window, kOutputRate, hz);
        EXPECT_NEAR(Decibels(tone / 0.5), 0.0, 0.1) << hz << " Hz";
        const Component other = StrongestOther(out.stereo, 2, 0, first, window, kOutputRate, {hz}, 30.0);
        EXPECT_LE(Decibels(other.amplitude / tone), -110.0) << "strongest other frequency " << other.hz << " Hz";
    }
    else
    {
        const Component heard = StrongestOther(out.stereo, 2, 0, first, window, kOutputRate, {}, 0.0);
        EXPECT_LE(Decibels(heard.amplitude / 0.5), -110.0) << hz << " Hz heard at " << heard.hz << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, PassbandTest,
                         ::testing::Values(PassbandCase{8000, 0.5}, PassbandCase{8000, 0.9}, PassbandCase{8000, 0.95},
                                           PassbandCase{11025, 0.5}, PassbandCase{11025, 0.9},
                                           PassbandCase{11025, 0.95}, PassbandCase{22050, 0.5},
                                           PassbandCase{22050, 0.9}, PassbandCase{22050, 0.95},
                                           PassbandCase{96000, 0.4}, PassbandCase{96000, 0.5}, PassbandCase{96000, 0.9},
                                           PassbandCase{96000, 0.95}),
                         [](const ::testing::TestParamInfo<PassbandCase> &info) {
                             return "at" + std::to_string(info.param.rate) + "_" +
                                    std::to_string(int(info.param.fraction * 100)) + "pc";
                         });

// A real 11 kHz recording with most of its energy just below its Nyquist
// frequency (lincity-ng's PowerSolar2.wav, see sounds/README.md) plays at its
// own level: its RMS at 44.1 kHz is the file's (it played at 0.22x the level
// of a high-quality conversion).
TEST(PassbandOfARecording, EnergyNearTheTopKeepsItsLevel)
{
    const std::vector<unsigned char> bytes = ReadBytes(std::string(MORV_TEST_SOUNDS_DIR) + "/PowerSolar2.wav");
    ASSERT_FALSE(bytes.empty());
    auto rms = [](const DecodedSound &sound) {
        double sum = 0.0;
        for (std::size_t f = 0; f < sound.Frames(); ++f)
            sum += double(sound.stereo[f * 2]) * sound.stereo[f * 2];
        return std::sqrt(sum / double(sound.Frames()));
    };
    DecodedSound own = DecodeSound(bytes, 11025);
    DecodedSound converted = DecodeSound(bytes, kOutputRate);
    ASSERT_TRUE(own.opened && converted.opened);
    EXPECT_NEAR(Decibels(rms(converted) / rms(own)), 0.0, 0.5);
}

// A file with a tone of its own in every channel.
struct LayoutCase
{
    const char *name;
    // ffmpeg's name for the layout, and its channels in ffmpeg's order.
    const char *layout;
    int channels;
    // ffmpeg's encoder options.
    const char *codec;
};

class DownmixTest : public ::testing::TestWithParam<LayoutCase>
{};

// Every tone lands on each side at the level of ffmpeg's downmix of the same
// file (centre and surrounds at -3 dB, the LFE left out), and a front channel
// at the level a stereo file gives it: no division by the worst case (5.1
// played 9.9 dB low). ffmpeg's 5.1 AIFF, whose layout chunk libsndfile reads
// as a map of garbage, played silent.
TEST_P(DownmixTest, EveryToneAtTheLevelOfFfmpegsDownmix)
{
    const LayoutCase &c = GetParam();
    SoundFiles files;
    std::vector<double> tones;
    std::string expression;
    for (int channel = 0; channel < c.channels; ++channel)
    {
        tones.push_back(500.0 + 300.0 * channel);
        expression += (channel ? "|" : "") + std::string("0.25*sin(2*PI*") + std::to_string(int(tones.back())) + "*t)";
    }
    std::vector<unsigned char> bytes =
        files.Ffmpeg("-f lavfi -i 'aevalsrc=" + expression + ":c=" + c.layout + ":s=44100:d=1.5' " + c.codec, c.name);
    ASSERT_FALSE(bytes.empty()) << "ffmpeg could not make " << c.name;
    files.Ffmpeg(std::string("-i ") + c.name + " -ac 2 -ar 44100 -c:a pcm_f32le", "downmix.wav");
    int channels = 0;
    std::vector<float> reference = files.ReferenceDecode("downmix.wav", channels);
    ASSERT_EQ(channels, 2);

    DecodedSound ours = DecodeSound(bytes, kOutputRate);
    ASSERT_TRUE(ours.opened) << ours.error;
    EXPECT_EQ(ours.notice, "");
    const std::size_t first = 8000;
    const std::size_t window = 32768;
    ASSERT_GE(ours.Frames(), first + window);
    ASSERT_GE(reference.size() / 2, first + window);
    for (int side = 0; side < 2; ++side)
        for (double tone : tones)
        {
            const double theirs = ToneAmplitude(reference, 2, side, first, window, kOutputRate, tone);
            const double own = ToneAmplitude(ours.stereo, 2, side, first, window, kOutputRate, tone);
            if (theirs < 1e-3)
                EXPECT_LT(own, 1e-3) << tone << " Hz on side " << side;
            else
                EXPECT_NEAR(Decibels(own / theirs), 0.0, 0.1) << tone << " Hz on side " << side;
        }
    // The front left channel is ffmpeg's first in every layout here.
    EXPECT_NEAR(Decibels(ToneAmplitude(ours.stereo, 2, 0, first, window, kOutputRate, tones[0]) / 0.25), 0.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DownmixTest,
                         ::testing::Values(LayoutCase{"s51.aiff", "5.1", 6, "-c:a pcm_s16be"},
                                           LayoutCase{"s51.wav", "5.1", 6, "-c:a pcm_s16le"},
                                           LayoutCase{"s51.flac", "5.1", 6, "-c:a flac"},
                                           LayoutCase{"s51.ogg", "5.1", 6, "-c:a libvorbis -q:a 8"},
                                           LayoutCase{"s51.opus", "5.1", 6, "-c:a libopus -b:a 384k"},
                                           LayoutCase{"s30.wav", "3.0", 3, "-c:a pcm_f32le"},
                                           LayoutCase{"quad.wav", "quad", 4, "-c:a pcm_s16le"},
                                           LayoutCase{"s61.wav", "6.1", 7, "-c:a pcm_s24le"},
                                           LayoutCase{"s71.wav", "7.1", 8, "-c:a pcm_s16le"}),
                         [](const ::testing::TestParamInfo<LayoutCase> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

// A channel map that does not place each channel once plays as the standard
// layout for the channel count, and a line says which. Made from ffmpeg's
// 5.1 files: the AIFF's layout tag and the WAV's channel mask are changed.
TEST(DownmixOfUnplacedChannels, PlaysTheStandardLayoutAndSaysSo)
{
    SoundFiles files;
    const std::string source =
        "-f lavfi -i 'aevalsrc=0.25*sin(2*PI*500*t)|0.25*sin(2*PI*800*t)|0.25*sin(2*PI*1100*t)|0.25*sin(2*PI*1400*t)"
        "|0.25*sin(2*PI*1700*t)|0.25*sin(2*PI*2000*t):c=5.1:s=44100:d=1' ";
    const std::vector<unsigned char> aiff = files.Ffmpeg(source + "-c:a pcm_s16be", "s51.aiff");
    const std::vector<unsigned char> wav = files.Ffmpeg(source + "-c:a pcm_s16le", "s51.wav");
    auto patched = [](std::vector<unsigned char> bytes, const char *chunk, std::size_t at,
                      std::vector<unsigned char> value) {
        auto found = std::search(bytes.begin(), bytes.end(), chunk, chunk + 4);
        if (found == bytes.end() || std::size_t(bytes.end() - found) < at + value.size())
            return std::vector<unsigned char>();
        std::copy(value.begin(), value.end(), found + std::ptrdiff_t(at));
        return bytes;
    };
    const char *const placed = "play as 5.1 (front left, front right, centre, LFE, back left, back right)";
    struct Case
    {
        const char *what;
        std::vector<unsigned char> bytes;
        const char *notice;
    } cases[] = {
        {"a layout tag that is no layout", patched(aiff, "CHAN", 8, {0x00, 0xC8, 0x00, 0x06}),
         "does not place each channel once"},
        {"a layout for 5 channels", patched(aiff, "CHAN", 8, {0x00, 0x75, 0x00, 0x05}),
         "does not place each channel once"},
        {"a mask of the front pair", patched(wav, "fmt ", 28, {0x03, 0x00, 0x00, 0x00}),
         "does not place each channel once"},
        {"no mask", patched(wav, "fmt ", 28, {0x00, 0x00, 0x00, 0x00}), "does not say where its 6 channels belong"},
    };
    const double tones[6] = {500.0, 800.0, 1100.0, 1400.0, 1700.0, 2000.0};
    const double toLeft[6] = {1.0, 0.0, 0.70710678, 0.0, 0.70710678, 0.0};
    const double toRight[6] = {0.0, 1.0, 0.70710678, 0.0, 0.0, 0.70710678};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        DecodedSound out = DecodeSound(c.bytes, kOutputRate);
        ASSERT_TRUE(out.opened) << out.error;
        EXPECT_NE(out.notice.find(c.notice), std::string::npos) << out.notice;
        EXPECT_NE(out.notice.find(placed), std::string::npos) << out.notice;
        for (int channel = 0; channel < 6; ++channel)
        {
            const double left = ToneAmplitude(out.stereo, 2, 0, 4000, 32768, kOutputRate, tones[channel]);
            const double right = ToneAmplitude(out.stereo, 2, 1, 4000, 32768, kOutputRate, tones[channel]);
            EXPECT_NEAR(left, 0.25 * toLeft[channel], 0.001) << "channel " << channel;
            EXPECT_NEAR(right, 0.25 * toRight[channel], 0.001) << "channel " << channel;
        }
    }
    // The line, once, as the stream opens.
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent, "a-platform");
    morv::test::LogCapture log;
    std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(cases[0].bytes.data(), int(cases[0].bytes.size())));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].severity, morv::Severity::Warning);
    EXPECT_EQ(log.Text(), "a-platform: the file's channel map does not place each channel once; its 6 channels " +
                              std::string(placed) + "\n");
}

// Peaks that the unscaled downmix would take beyond full scale are held
// within it, and the gain comes back for what follows.
TEST(DownmixLimiter, HoldsPeaksWithinFullScaleAndLetsTheRestThrough)
{
    SoundFiles files;
    // Front left, centre and back left carry the same tone (the right side
    // too): 0.9 for a second sums to 2.2 on each side, then 0.2 for two.
    std::vector<unsigned char> wav =
        MakeWav(files.Path("loud51.wav"), kOutputRate, 6, 3 * kOutputRate, [](long f, int c) {
            if (c == 3)
                return 0.0f;
            const double level = f < kOutputRate ? 0.9 : 0.2;
            return float(level * std::sin(2.0 * kPi * 200.0 * double(f) / kOutputRate));
        });
    DecodedSound out = DecodeSound(wav, kOutputRate);
    ASSERT_TRUE(out.opened) << out.error;
    float loudPeak = 0.0f;
    for (std::size_t i = 0; i < std::size_t(kOutputRate) * 2; ++i)
        loudPeak = std::max(loudPeak, std::fabs(out.stereo[i]));
    EXPECT_LE(loudPeak, 1.0f);
    // Held, not divided by the sum of the shares.
    EXPECT_GT(loudPeak, 0.9f);
    const double quiet = 0.2 * (1.0 + 2.0 * 0.70710678);
    EXPECT_NEAR(
        Decibels(ToneAmplitude(out.stereo, 2, 0, std::size_t(kOutputRate) * 2, 32768, kOutputRate, 200.0) / quiet), 0.0,
        0.05);
}

struct MonoCase
{
    const char *name;
    const char *codec;
    int rate;
    // Lossy codecs shift the level a little.
    double tolerance;
};

class MonoTest : public ::testing::TestWithParam<MonoCase>
{};

// Mono plays at its own level on both sides whatever its header says
// (ffmpeg writes float, 24-bit and 96 kHz mono WAV with the front-centre mask,
// which played 3 dB low).
TEST_P(MonoTest, PlaysAtItsOwnLevelOnBothSides)
{
    const MonoCase &c = GetParam();
    SoundFiles files;
    std::vector<unsigned char> bytes = files.Ffmpeg(
        "-f lavfi -i 'aevalsrc=0.5*sin(2*PI*440*t):s=" + std::to_string(c.rate) + ":d=1' " + c.codec, c.name);
    ASSERT_FALSE(bytes.empty()) << "ffmpeg could not make " << c.name;
    DecodedSound out = DecodeSound(bytes, kOutputRate);
    ASSERT_TRUE(out.opened) << out.error;
    for (int side = 0; side < 2; ++side)
        EXPECT_NEAR(Decibels(ToneAmplitude(out.stereo, 2, side, 4000, 32768, kOutputRate, 440.0) / 0.5), 0.0,
                    c.tolerance)
            << "side " << side;
}

INSTANTIATE_TEST_SUITE_P(Headers, MonoTest,
                         ::testing::Values(MonoCase{"pcm16.wav", "-c:a pcm_s16le", 44100, 0.01},
                                           MonoCase{"float.wav", "-c:a pcm_f32le", 44100, 0.01},
                                           MonoCase{"pcm24.wav", "-c:a pcm_s24le", 44100, 0.01},
                                           MonoCase{"hirate.wav", "-c:a pcm_s16le", 96000, 0.01},
                                           MonoCase{"rf64.wav", "-c:a pcm_f32le -rf64 always", 44100, 0.01},
                                           MonoCase{"mono.flac", "-c:a flac", 48000, 0.01},
                                           MonoCase{"mono.ogg", "-c:a libvorbis", 44100, 0.1},
                                           MonoCase{"mono.mp3", "-c:a libmp3lame -b:a 320k", 44100, 0.1}),
                         [](const ::testing::TestParamInfo<MonoCase> &info) {
                             std::string name = info.param.name;
                             return name.replace(name.find('.'), 1, "_");
                         });

TEST(SoundChannels, AMonoFilePlaysInBothEarsAtFullLevel)
{
    SoundFiles files;
    std::vector<unsigned char> wav = MakeWav(files.Path("mono.wav"), kOutputRate, 1, kOutputRate / 4, [](long f, int) {
        return float(0.5 * std::sin(2.0 * kPi * 440.0 * double(f) / kOutputRate));
    });
    std::vector<float> out = RecordOutput(files, wav);
    const std::size_t first = FirstSound(out);
    ASSERT_GE(out.size() / 2, first + kOutputRate / 4 - 1);
    for (std::size_t i = 1; i < kOutputRate / 4; ++i)
    {
        float expected = float(0.5 * std::sin(2.0 * kPi * 440.0 * double(i) / kOutputRate));
        ASSERT_EQ(out[(first + i - 1) * 2], expected) << "frame " << i;
        ASSERT_EQ(out[(first + i - 1) * 2 + 1], expected) << "frame " << i;
    }
}

// A file at a low rate gives its full length at the output's rate, its last
// source frame included.
TEST(SoundLength, LowRatesKeepTheirLastSourceFrame)
{
    for (int rate : {1000, 8000})
    {
        SoundFiles files;
        const long frames = rate / 10;
        std::vector<unsigned char> wav = MakeWav(files.Path("dc.wav"), rate, 1, frames, [](long, int) { return 0.5f; });
        sound::SoundDecoder decoder(wav, kOutputRate);
        std::string error;
        ASSERT_TRUE(decoder.Open(error)) << error;
        const std::int64_t expected = std::llround(double(frames) * kOutputRate / rate);
        EXPECT_EQ(decoder.OutputFrames(), expected) << rate;
        std::vector<float> out(std::size_t(expected + 1000) * 2);
        std::size_t got = 0;
        std::size_t step;
        while ((step = decoder.Read(out.data() + got * 2, 777)) > 0)
            got += step;
        EXPECT_EQ(std::int64_t(got), expected) << rate;
        // The last source frame is heard at its own time (the band-limited
        // edge after it takes off a little).
        const std::size_t last = std::size_t(double(frames - 1) * kOutputRate / rate);
        EXPECT_GT(out[last * 2], 0.35f) << rate;
        EXPECT_GT(out[last * 2 + 1], 0.35f) << rate;
        EXPECT_NEAR(out[(last / 2) * 2], 0.5f, 0.05f) << rate;
    }
}

// MP3 lengths are what decodes, whatever the header estimates: a whole file
// and one cut short both play exactly as long as they say.
TEST(SoundLength, Mp3LengthIsWhatDecodes)
{
    SoundFiles files;
    std::vector<unsigned char> mp3 = files.Make("tone.mp3", "-r 44100 -c 2 -b 16", "synth 2 sine 440 vol 0.5");
    ASSERT_FALSE(mp3.empty());
    std::vector<unsigned char> cut(mp3.begin(), mp3.begin() + long(mp3.size() / 4));
    for (const auto &bytes : {mp3, cut})
    {
        DecodedSound decoded = DecodeSound(bytes, kOutputRate);
        ASSERT_TRUE(decoded.opened) << decoded.error;
        EXPECT_EQ(std::int64_t(decoded.Frames()), decoded.length) << bytes.size() << " bytes";

        sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
        EXPECT_NEAR(stream->GetLength(), double(decoded.Frames()) / kOutputRate, 1.0 / kOutputRate);
    }
    // The encoder's delay and padding are taken off.
    EXPECT_NEAR(double(DecodeSound(mp3, kOutputRate).length) / kOutputRate, 2.0, 0.002);
    // A quarter of the bytes, less the tags and the header frame: not the 2 s
    // that the header frame says.
    const double part = double(DecodeSound(cut, kOutputRate).length) / kOutputRate;
    EXPECT_GT(part, 0.4);
    EXPECT_LT(part, 0.5);
}

// A file of tags alone is named for what it is; a damaged MP3 plays what it
// can, as long as it says, without the decoder's complaints on standard error.
TEST(SoundFilesThatAreNoSound, TagsOnlyAndDamagedMp3)
{
    // An ID3v2.3 tag with one title frame, and nothing after it.
    std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0,   15,  'T', 'I', 'T',
                                      '2', 0,   0,   0, 5, 0, 0, 0, 'S', 'o', 'n', 'g'};
    std::vector<unsigned char> v1(128, ' ');
    std::memcpy(v1.data(), "TAG", 3);
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    for (const auto &bytes : {tag, v1})
    {
        morv::test::LogCapture log;
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
        std::string said = log.Text();
        EXPECT_NE(said.find("the file holds only tags (ID3"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(stream->GetLength(), 0.0f);
    }

    SoundFiles files;
    std::vector<unsigned char> mp3 = files.Make("tone.mp3", "-r 44100 -c 2 -b 16", "synth 1 sine 440 vol 0.5");
    ASSERT_GT(mp3.size(), 4000u);
    for (std::size_t i = mp3.size() / 3; i < mp3.size() / 3 + 1500; ++i)
        mp3[i] = (unsigned char)(i * 7919u >> 3);
    morv::test::LogCapture log;
    std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(mp3.data(), int(mp3.size())));
    stream->SetPosition(0.2f);
    stream->SetPosition(0.0f);
    std::string said = log.Text();
    EXPECT_EQ(said, "");
    EXPECT_GT(stream->GetLength(), 0.5f);
    DecodedSound decoded = DecodeSound(mp3, kOutputRate);
    ASSERT_TRUE(decoded.opened) << decoded.error;
    EXPECT_EQ(std::int64_t(decoded.Frames()), decoded.length);
}

} // namespace
