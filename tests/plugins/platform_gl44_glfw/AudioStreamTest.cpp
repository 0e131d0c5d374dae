/*
 * Tests audio streams made by sound::AudioDevice from sound files that SoundFiles generates in
 * several formats. The tests cover decoded length, position, seeking, pause and stop, undecodable
 * input, and deleting streams or their device during playback. They also check the exact samples a
 * real SDL output writes through its disk driver. Playback runs in real time, mostly on Silent
 * output, and PlayToEnd polls it, so timings are checked with tolerances.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AudioDevice.h"
#include "LogCapture.h"
#include "SoundFiles.h"

namespace
{

using namespace morv;
using Clock = std::chrono::steady_clock;

// One sample period at 44.1 kHz, about 22.7 µs, used as the tolerance for lossless formats and
// seeks.
constexpr double kSample = 1.0 / 44100;

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// Polls the stream until it stops playing; checks that the position never goes
// backwards meanwhile. Returns the seconds it played, or a negative number on timeout.
double PlayToEnd(audio::IAudioStream &stream, double timeout)
{
    Clock::time_point start = Clock::now();
    float last = stream.GetPosition();
    while (stream.IsPlaying())
    {
        float position = stream.GetPosition();
        EXPECT_GE(position, last) << "the position went backwards";
        last = position;
        // Giving up returns -1, which the callers' ASSERT_GT(played, 0) turns into a failure.
        if (std::chrono::duration<double>(Clock::now() - start).count() > timeout)
            return -1.0;
        // The 2 ms polling interval is part of the 0.05 s slack that callers allow.
        Sleep(0.002);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::unique_ptr<audio::IAudioStream> StreamOf(sound::AudioDevice &device, std::vector<unsigned char> bytes)
{
    std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(bytes.data(), int(bytes.size())));
    // The stream keeps its own copy.
    std::fill(bytes.begin(), bytes.end(), 0);
    bytes.clear();
    bytes.shrink_to_fit();
    return stream;
}

// File name, generator options, expected length in seconds, and the tolerance for that length.
struct DecodeCase
{
    const char *name;
    const char *options;
    double length;
    double tolerance;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase>
{};

TEST_P(DecodeTest, PlaysToTheEnd)
{
    const DecodeCase &c = GetParam();
    SoundFiles files;
    // A half-second 440 Hz sine in the format the case names.
    std::vector<unsigned char> bytes = files.Make(c.name, c.options, "synth 0.5 sine 440 vol 0.5");
    ASSERT_FALSE(bytes.empty()) << "sox/ffmpeg could not make " << c.name;
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    std::unique_ptr<audio::IAudioStream> stream = StreamOf(device, std::move(bytes));

    EXPECT_NEAR(stream->GetLength(), c.length, c.tolerance);
    EXPECT_FALSE(stream->IsPlaying());
    // A fresh stream is stopped at position 0.
    EXPECT_EQ(stream->GetPosition(), 0.0f);
    stream->Play();
    EXPECT_TRUE(stream->IsPlaying());
    double played = PlayToEnd(*stream, 5.0);
    ASSERT_GT(played, 0.0) << "still playing after 5 s";
    // In real time, give or take the output's period and the polling.
    EXPECT_NEAR(played, stream->GetLength(), 0.05);
    // Stopping at the end leaves the position at the length, within the case tolerance plus 2 ms.
    EXPECT_NEAR(stream->GetPosition(), stream->GetLength(), c.tolerance + 0.002);
    EXPECT_FALSE(stream->IsPlaying());
}

// Lossless WAV and FLAC must be exact to one sample. Ogg gets 5 ms and MP3 60 ms.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
                         ::testing::Values(DecodeCase{"tone.wav", "-r 44100 -c 2 -b 16", 0.5, kSample},
                                           DecodeCase{"tone.flac", "-r 44100 -c 2 -b 16", 0.5, kSample},
                                           DecodeCase{"tone.ogg", "-r 44100 -c 2", 0.5, 0.005},
                                           // MP3 frames add the encoder's delay and padding.
                                           DecodeCase{"tone.mp3", "-r 44100 -c 2 -b 16", 0.5, 0.06},
                                           // Another rate and one channel go through conversion.
                                           DecodeCase{"mono22k.wav", "-r 22050 -c 1 -b 16", 0.5, 1.0 / 22050}),
                         [](const ::testing::TestParamInfo<DecodeCase> &info) {
                             std::string name = info.param.name;
                             // gtest names allow only letters, digits and underscores, so
                             // "tone.wav" becomes "tone_wav".
                             return name.replace(name.find('.'), 1, "_");
                         });

TEST(AudioStream, LongFileLengthAndSeekingAreExact)
{
    SoundFiles files;
    // 180 s of 8 kHz mono 8-bit audio: 1,440,000 samples.
    std::vector<unsigned char> bytes = files.Make("long.wav", "-r 8000 -c 1 -b 8", "synth 180 sine 300 vol 0.5");
    ASSERT_FALSE(bytes.empty());
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    std::unique_ptr<audio::IAudioStream> stream = StreamOf(device, std::move(bytes));

    EXPECT_NEAR(stream->GetLength(), 180.0, 1.0 / 8000);
    stream->SetPosition(10.0f);
    EXPECT_NEAR(stream->GetPosition(), 10.0, kSample);
    EXPECT_FALSE(stream->IsPlaying());
    // Seeks are clamped: a negative or NaN position gives 0, and 1000 s gives the 180 s length.
    stream->SetPosition(-5.0f);
    EXPECT_EQ(stream->GetPosition(), 0.0f);
    stream->SetPosition(std::nanf(""));
    EXPECT_EQ(stream->GetPosition(), 0.0f);
    stream->SetPosition(1000.0f);
    EXPECT_NEAR(stream->GetPosition(), 180.0, kSample);

    // Playing on from a position near the end.
    stream->SetPosition(179.8f);
    stream->Play();
    double played = PlayToEnd(*stream, 3.0);
    EXPECT_NEAR(played, 0.2, 0.05);
    EXPECT_NEAR(stream->GetPosition(), 180.0, 0.001);
    // At the end there is nothing more to play.
    stream->Play();
    EXPECT_FALSE(stream->IsPlaying());

    // A seek while playing goes on playing from there.
    stream->SetPosition(50.0f);
    stream->Play();
    Sleep(0.1);
    // After 0.1 s at 50 s, this seek back must keep playing. Another 0.1 s should leave the
    // position just past 20.1.
    stream->SetPosition(20.0f);
    EXPECT_TRUE(stream->IsPlaying());
    Sleep(0.1);
    EXPECT_GT(stream->GetPosition(), 20.05f);
    EXPECT_LT(stream->GetPosition(), 20.2f);
}

TEST(AudioStream, PauseAndStopKeepThePositionAndPlayContinues)
{
    SoundFiles files;
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    std::unique_ptr<audio::IAudioStream> stream =
        StreamOf(device, files.Make("two.wav", "-r 44100 -c 2 -b 16", "synth 2 sine 440 vol 0.5"));

    stream->Play();
    Sleep(0.3);
    stream->Pause();
    EXPECT_FALSE(stream->IsPlaying());
    float paused = stream->GetPosition();
    EXPECT_NEAR(paused, 0.3, 0.05);
    Sleep(0.1);
    // While paused, the position does not move.
    EXPECT_EQ(stream->GetPosition(), paused);

    stream->Play();
    EXPECT_TRUE(stream->IsPlaying());
    Sleep(0.2);
    float resumed = stream->GetPosition();
    EXPECT_NEAR(resumed, paused + 0.2, 0.05);

    // Stop keeps the position instead of rewinding, and Play continues from there.
    stream->Stop();
    EXPECT_FALSE(stream->IsPlaying());
    float stopped = stream->GetPosition();
    EXPECT_GE(stopped, resumed);
    Sleep(0.05);
    EXPECT_EQ(stream->GetPosition(), stopped);
    stream->Play();
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_GE(stream->GetPosition(), stopped);
}

TEST(AudioStream, UndecodableBytesGiveAStreamThatNeverPlays)
{
    SoundFiles files;
    std::vector<unsigned char> wav = files.Make("cut.wav", "-r 44100 -c 2 -b 16", "synth 0.2 sine 440 vol 0.5");
    ASSERT_GT(wav.size(), 20u);
    std::string text = "this is not a sound file";
    struct Case
    {
        const void *data;
        int size;
    } cases[] = {{text.data(), int(text.size())}, {wav.data(), 20}, {nullptr, 0}, {text.data(), -3}};

    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    for (const Case &c : cases)
    {
        morv::test::LogCapture log;
        std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(c.data, c.size));
        std::string said = log.Text();
        EXPECT_EQ(said.rfind("sound: cannot decode the sound data (", 0), 0u) << said;
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].severity, morv::Severity::Error);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
        stream->SetVolume(0.5f);
        stream->SetPan(1.0f);
        stream->SetPosition(1.0f);
        stream->Play();
        EXPECT_FALSE(stream->IsPlaying());
        EXPECT_EQ(stream->GetLength(), 0.0f);
        EXPECT_EQ(stream->GetPosition(), 0.0f);
        stream->Pause();
        stream->Stop();
    }
}

TEST(AudioStream, WavCutShortPlaysWhatItHas)
{
    SoundFiles files;
    std::vector<unsigned char> wav = files.Make("cut.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440 vol 0.5");
    // Keeps only the first quarter of the file, so the data stops partway through.
    wav.resize(wav.size() / 4);
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    std::unique_ptr<audio::IAudioStream> stream = StreamOf(device, wav);
    stream->Play();
    EXPECT_GT(PlayToEnd(*stream, 3.0), 0.0);
}

TEST(AudioStream, StreamsDeletedWhilePlaying)
{
    SoundFiles files;
    std::vector<unsigned char> wav = files.Make("short.wav", "-r 48000 -c 2 -b 16", "synth 1 sine 440 vol 0.5");
    sound::AudioDevice device(sound::AudioMixer::EOutput::Silent);
    for (int i = 0; i < 10; ++i)
    {
        // Ten rounds of two streams made from the same bytes, started, one of them seeked during
        // playback, and both destroyed while playing.
        std::unique_ptr<audio::IAudioStream> first(device.CreateStream(wav.data(), int(wav.size())));
        std::unique_ptr<audio::IAudioStream> second(device.CreateStream(wav.data(), int(wav.size())));
        first->Play();
        second->Play();
        Sleep(0.013);
        second->SetPosition(0.5f);
        EXPECT_TRUE(first->IsPlaying());
    }
    // A stream that outlives its device keeps its position and plays no more.
    audio::IAudioStream *orphan;
    float position;
    {
        sound::AudioDevice other(sound::AudioMixer::EOutput::Silent);
        orphan = other.CreateStream(wav.data(), int(wav.size()));
        orphan->Play();
        Sleep(0.05);
        position = orphan->GetPosition();
        EXPECT_TRUE(orphan->IsPlaying());
    }
    // Once the device is gone, the stream stops without losing its position, and Play cannot start
    // it again.
    EXPECT_FALSE(orphan->IsPlaying());
    EXPECT_GE(orphan->GetPosition(), position);
    orphan->Play();
    orphan->SetPosition(0.0f);
    EXPECT_FALSE(orphan->IsPlaying());
    // The orphan outlives its device, so it is deleted by hand here.
    delete orphan;
}

TEST(AudioDevice, WithoutASoundOutputPlaysSilentlyAndSaysSoOnce)
{
    // An unknown SDL driver makes the Default output fail. Two devices must still log only one
    // message.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    morv::test::LogCapture log;
    // The platform that plays the sound names the line.
    sound::AudioDevice first(sound::AudioMixer::EOutput::Default, "a-platform");
    sound::AudioDevice second(sound::AudioMixer::EOutput::Default, "a-platform");
    std::string said = log.Text();
    // Cleared right away so later tests open outputs normally.
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(said.rfind("a-platform: no sound output (", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    SoundFiles files;
    std::unique_ptr<audio::IAudioStream> stream =
        StreamOf(second, files.Make("one.wav", "-r 44100 -c 2 -b 16", "synth 1 sine 440 vol 0.5"));
    stream->Play();
    Sleep(0.2);
    // Without an output, the stream still advances in real time.
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_NEAR(stream->GetPosition(), 0.2, 0.05);
}

// The samples that reach a real output, through SDL's driver that writes to a file.
struct OutputCase
{
    float volume;
    float pan;
    float left;
    float right;
};

class OutputTest : public ::testing::TestWithParam<OutputCase>
{};

TEST_P(OutputTest, WritesTheDecodedSamplesWithVolumeAndPan)
{
    const OutputCase &c = GetParam();
    SoundFiles files;
    std::vector<unsigned char> wav =
        files.Make("in.wav", "-r 44100 -c 2 -b 16", "synth 0.25 sine 440 sine 660 vol 0.8");
    ASSERT_FALSE(wav.empty());
    SF_INFO info{};
    // Reads the generated WAV as interleaved stereo floats through libsndfile, as the reference
    // for the output.
    SNDFILE *reference = sf_open(files.Path("in.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(reference, nullptr);
    std::vector<float> input(size_t(info.frames) * 2);
    ASSERT_EQ(sf_readf_float(reference, input.data(), info.frames), info.frames);
    sf_close(reference);

    // SDL's disk driver writes the mixed output to the named file. Both variables must be set
    // before the device is created.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", files.Path("out.raw").c_str(), 1);
    {
        sound::AudioDevice device;
        std::unique_ptr<audio::IAudioStream> stream = StreamOf(device, wav);
        stream->SetVolume(c.volume);
        stream->SetPan(c.pan);
        EXPECT_EQ(stream->GetVolume(), c.volume);
        EXPECT_EQ(stream->GetPan(), c.pan);
        stream->Play();
        EXPECT_GT(PlayToEnd(*stream, 3.0), 0.0);
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<unsigned char> raw = ReadBytes(files.Path("out.raw"));
    std::vector<float> output(raw.size() / sizeof(float));
    // The raw output is read as floats, and any trailing partial float is dropped.
    std::memcpy(output.data(), raw.data(), output.size() * sizeof(float));
    // Index of the first frame whose left sample is non-zero. This lines up input and output
    // whatever silence precedes them.
    auto firstSound = [](const std::vector<float> &samples) {
        size_t frame = 0;
        while (frame * 2 < samples.size() && samples[frame * 2] == 0.0f)
            ++frame;
        return frame;
    };
    size_t in = firstSound(input);
    size_t out = firstSound(output);
    ASSERT_LT(out * 2, output.size()) << "nothing was written";
    size_t frames = input.size() / 2 - in;
    ASSERT_GE(output.size() / 2 - out, frames) << "the output lacks frames";
    size_t mismatches = 0;
    for (size_t i = 0; i < frames; ++i)
    {
        // Each expected sample is the input times the channel gain, compared exactly.
        float left = input[(in + i) * 2] * c.left;
        float right = input[(in + i) * 2 + 1] * c.right;
        if (output[(out + i) * 2] != left || output[(out + i) * 2 + 1] != right)
        {
            // Only the first five mismatches are reported. The count covers them all.
            if (mismatches++ < 5)
                ADD_FAILURE() << "frame " << i << ": (" << output[(out + i) * 2] << ", " << output[(out + i) * 2 + 1]
                              << ") instead of (" << left << ", " << right << ")";
        }
    }
    EXPECT_EQ(mismatches, 0u);
    // Then silence.
    for (size_t i = (out + frames) * 2; i < output.size(); ++i)
        ASSERT_EQ(output[i], 0.0f) << "at sample " << i;
}

// Volume, pan, then the expected left and right gains. Volume 0.5 with pan 0.5 gives left 0.25 and
// right 0.5, and pan -1 silences the right channel.
INSTANTIATE_TEST_SUITE_P(Gains, OutputTest,
                         ::testing::Values(OutputCase{1.0f, 0.0f, 1.0f, 1.0f}, OutputCase{0.5f, 0.0f, 0.5f, 0.5f},
                                           OutputCase{1.0f, -1.0f, 1.0f, 0.0f}, OutputCase{0.5f, 0.5f, 0.25f, 0.5f}));

} // namespace
