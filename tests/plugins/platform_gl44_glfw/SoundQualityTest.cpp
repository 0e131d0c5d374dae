// What is heard: rate conversion, channels mixed down to stereo, lengths that
// match what plays, and files that are no sound. The output is recorded by
// SDL's "disk" driver, which writes exactly what the device receives.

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
#include "SoundDecoder.h"
#include "SoundFiles.h"
#include "StereoDownmix.h"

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

// Amplitude of one frequency in one channel of stereo samples, over count
// frames from first, through a 4-term Blackman-Harris window (side lobes
// 92 dB down).
double Amplitude(const std::vector<float> &stereo, int channel, std::size_t first, std::size_t count, double hz)
{
    double re = 0.0;
    double im = 0.0;
    double gain = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        double x = 2.0 * kPi * double(i) / double(count - 1);
        double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        double v = stereo[(first + i) * 2 + std::size_t(channel)] * w;
        double phase = 2.0 * kPi * hz * double(i) / kOutputRate;
        re += v * std::cos(phase);
        im -= v * std::sin(phase);
        gain += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / gain;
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
{
};

// Every other frequency of the output, the alias of a linear interpolation
// included (11.1 kHz for 15 kHz at 48 kHz), lies at least 80 dB below the tone.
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
    const double tone = Amplitude(out, 0, first, window, c.tone);
    EXPECT_NEAR(tone, 0.5, 0.01);
    double worst = 0.0;
    double worstHz = 0.0;
    for (double hz = 50.0; hz < 22000.0; hz += 25.0)
    {
        if (std::fabs(hz - c.tone) < 60.0)
            continue;
        double level = Amplitude(out, 0, first, window, hz);
        if (level > worst)
        {
            worst = level;
            worstHz = hz;
        }
    }
    const double below = 20.0 * std::log10(tone / worst);
    EXPECT_GE(below, 80.0) << "strongest other frequency " << worstHz << " Hz";
    // Both sides hear the mono tone alike.
    EXPECT_NEAR(Amplitude(out, 1, first, window, c.tone), tone, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rates, ResampleTest, ::testing::Values(ResampleCase{48000, 15000.0}, ResampleCase{22050, 9000.0}),
                         [](const ::testing::TestParamInfo<ResampleCase> &info) {
                             return "from" + std::to_string(info.param.rate);
                         });

// Six channels at once, each with a tone of its own, in the WAVE order
// (front left, right, centre, low frequencies, back left, right): every tone
// is heard, on the sides the downmix puts it.
TEST(SoundChannels, EveryChannelOfA51FileIsHeard)
{
    const double tones[6] = {500.0, 700.0, 1100.0, 1300.0, 1700.0, 1900.0};
    SoundFiles files;
    std::vector<unsigned char> wav = MakeWav(files.Path("surround.wav"), kOutputRate, 6, kOutputRate / 2, [&](long f, int c) {
        return float(0.3 * std::sin(2.0 * kPi * tones[c] * double(f) / kOutputRate));
    });
    ASSERT_FALSE(wav.empty());
    std::vector<float> out = RecordOutput(files, wav);
    const std::size_t first = FirstSound(out) + 2000;
    ASSERT_GE(out.size() / 2, first + 16384);

    // Front sides at full share, centre and low frequencies at -3 dB on both,
    // backs at -3 dB on their side; scaled so that a full side cannot clip.
    const double scale = 1.0 + 3.0 * 0.70710678;
    const double left[6] = {1.0, 0.0, 0.70710678, 0.70710678, 0.70710678, 0.0};
    const double right[6] = {0.0, 1.0, 0.70710678, 0.70710678, 0.0, 0.70710678};
    for (int c = 0; c < 6; ++c)
    {
        EXPECT_NEAR(Amplitude(out, 0, first, 16384, tones[c]), 0.3 * left[c] / scale, 0.002) << "channel " << c;
        EXPECT_NEAR(Amplitude(out, 1, first, 16384, tones[c]), 0.3 * right[c] / scale, 0.002) << "channel " << c;
    }
}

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

// Mono to 7.1 in the WAVE order: every channel reaches at least one side,
// nothing is lost, and no side can go beyond full scale.
TEST(SoundChannels, DownmixOfEveryLayoutFromMonoTo71)
{
    using S = sound::ESpeaker;
    const std::vector<std::vector<S>> layouts = {
        {S::Mono},
        {S::FrontLeft, S::FrontRight},
        {S::FrontLeft, S::FrontRight, S::FrontCenter},
        {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight},
        {S::FrontLeft, S::FrontRight, S::FrontCenter, S::BackLeft, S::BackRight},
        {S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency, S::BackLeft, S::BackRight},
        {S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency, S::BackCenter, S::SideLeft, S::SideRight},
        {S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency, S::BackLeft, S::BackRight, S::SideLeft,
         S::SideRight},
    };
    for (const std::vector<S> &layout : layouts)
    {
        std::vector<float> toLeft;
        std::vector<float> toRight;
        sound::StereoDownmix(layout, toLeft, toRight);
        float sumLeft = 0.0f;
        float sumRight = 0.0f;
        for (std::size_t i = 0; i < layout.size(); ++i)
        {
            EXPECT_GT(toLeft[i] + toRight[i], 0.1f) << layout.size() << " channels, channel " << i;
            sumLeft += toLeft[i];
            sumRight += toRight[i];
        }
        EXPECT_LE(sumLeft, 1.0f + 1e-6f) << layout.size() << " channels";
        EXPECT_FLOAT_EQ(sumLeft, sumRight) << layout.size() << " channels";
    }
    std::vector<float> toLeft;
    std::vector<float> toRight;
    sound::StereoDownmix(layouts[0], toLeft, toRight);
    EXPECT_EQ(toLeft, std::vector<float>{1.0f});
    EXPECT_EQ(toRight, std::vector<float>{1.0f});
    sound::StereoDownmix(layouts[1], toLeft, toRight);
    EXPECT_EQ(toLeft, (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(toRight, (std::vector<float>{0.0f, 1.0f}));
}

// A file at a low rate gives its full length at the output's rate, its last
// source frame included.
TEST(SoundLength, LowRatesKeepTheirLastSourceFrame)
{
    for (int rate : {1000, 8000})
    {
        SoundFiles files;
        const long frames = rate / 10;
        std::vector<unsigned char> wav =
            MakeWav(files.Path("dc.wav"), rate, 1, frames, [](long, int) { return 0.5f; });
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
        sound::SoundDecoder decoder(bytes, kOutputRate);
        std::string error;
        ASSERT_TRUE(decoder.Open(error)) << error;
        std::vector<float> out(4096 * 2);
        std::int64_t decoded = 0;
        std::size_t step;
        while ((step = decoder.Read(out.data(), 4096)) > 0)
            decoded += std::int64_t(step);
        EXPECT_EQ(decoded, decoder.OutputFrames()) << bytes.size() << " bytes";

        sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
        EXPECT_NEAR(stream->GetLength(), double(decoded) / kOutputRate, 1.0 / kOutputRate);
    }
    sound::SoundDecoder whole(mp3, kOutputRate);
    std::string error;
    ASSERT_TRUE(whole.Open(error));
    // The encoder's delay and padding are taken off.
    EXPECT_NEAR(double(whole.OutputFrames()) / kOutputRate, 2.0, 0.002);
    sound::SoundDecoder part(cut, kOutputRate);
    ASSERT_TRUE(part.Open(error));
    // A quarter of the bytes, less the tags and the header frame: not the 2 s
    // that the header frame says.
    EXPECT_GT(double(part.OutputFrames()) / kOutputRate, 0.4);
    EXPECT_LT(double(part.OutputFrames()) / kOutputRate, 0.5);
}

// A file of tags alone is named for what it is; a damaged MP3 plays what it
// can without the decoder's complaints on standard error.
TEST(SoundFilesThatAreNoSound, TagsOnlyAndDamagedMp3)
{
    // An ID3v2.3 tag with one title frame, and nothing after it.
    std::vector<unsigned char> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 15, 'T', 'I', 'T', '2', 0, 0, 0, 5, 0, 0, 0, 'S', 'o', 'n', 'g'};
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
}

} // namespace
