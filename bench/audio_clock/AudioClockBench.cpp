// Plays 10 s of sound and reads the position every millisecond against the
// steady clock since Play. Reports the constant offset between the two (the
// output's latency), the largest deviation from steady time once that offset
// is removed (after the first 100 ms), the largest step between readings and
// how often the position went backwards. A late reading makes a large step
// honestly, so the step is also reported net of the time between readings.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "AudioDevice.h"

namespace
{

// A 16-bit stereo WAV file image of a quiet tone.
std::vector<unsigned char> ToneWav(int rate, double seconds)
{
    std::uint32_t frames = std::uint32_t(rate * seconds);
    std::uint32_t dataBytes = frames * 4;
    std::vector<unsigned char> bytes(44 + dataBytes);
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = (unsigned char)(v >> (8 * i));
    };
    auto put16 = [&](size_t at, std::uint16_t v) {
        bytes[at] = (unsigned char)v;
        bytes[at + 1] = (unsigned char)(v >> 8);
    };
    std::memcpy(&bytes[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&bytes[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 2);
    put32(24, std::uint32_t(rate));
    put32(28, std::uint32_t(rate) * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&bytes[36], "data", 4);
    put32(40, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        std::int16_t s = std::int16_t(3000 * std::sin(2 * M_PI * 440 * i / rate));
        put16(44 + i * 4, std::uint16_t(s));
        put16(46 + i * 4, std::uint16_t(s));
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    using namespace morv;
    using Clock = std::chrono::steady_clock;
    bool defaultOutput = argc > 1 && std::strcmp(argv[1], "--default-output") == 0;
    sound::AudioDevice device(defaultOutput ? sound::AudioMixer::EOutput::Default : sound::AudioMixer::EOutput::Silent);
    std::vector<unsigned char> wav = ToneWav(44100, 12.0);
    std::unique_ptr<audio::IAudioStream> stream(device.CreateStream(wav.data(), int(wav.size())));
    // Let the decoder fill its ring first, as the player does while it loads.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    struct Reading
    {
        double time;
        double position;
    };
    std::vector<Reading> readings;
    readings.reserve(11000);
    stream->Play();
    Clock::time_point start = Clock::now();
    for (int ms = 1; ms <= 10000; ++ms)
    {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(ms));
        double position = stream->GetPosition();
        double time = std::chrono::duration<double>(Clock::now() - start).count();
        readings.push_back({time, position});
    }

    double offsetSum = 0;
    int counted = 0;
    for (const Reading &r : readings)
        if (r.time >= 0.1)
        {
            offsetSum += r.time - r.position;
            ++counted;
        }
    double offset = offsetSum / counted;
    double deviation = 0, step = 0, gap = 0, jump = 0;
    int backwards = 0;
    for (size_t i = 0; i < readings.size(); ++i)
    {
        if (readings[i].time >= 0.1)
            deviation = std::max(deviation, std::fabs(readings[i].time - readings[i].position - offset));
        if (i > 0)
        {
            double d = readings[i].position - readings[i - 1].position;
            step = std::max(step, d);
            double elapsed = readings[i].time - readings[i - 1].time;
            gap = std::max(gap, elapsed);
            // A step beyond the time that passed between the two readings.
            if (readings[i].time >= 0.1)
                jump = std::max(jump, std::fabs(d - elapsed));
            if (d < 0)
                ++backwards;
        }
    }
    std::printf("output: %s, rate %d Hz, renders %.1f ms ahead\n", defaultOutput ? "default" : "silent",
                device.Mixer().Rate(), device.Mixer().Output().Latency() * 1000);
    std::printf("readings: %zu over %.3f s\n", readings.size(), readings.back().time);
    std::printf("offset (steady time since Play minus position): %.3f ms\n", offset * 1000);
    std::printf("largest deviation after 100 ms: %.3f ms (goal 3)\n", deviation * 1000);
    std::printf("largest step between readings: %.3f ms (goal 3)\n", step * 1000);
    std::printf("largest gap between readings (reader's own lateness): %.3f ms\n", gap * 1000);
    std::printf("largest step minus the time between its readings, after 100 ms: %.3f ms\n", jump * 1000);
    std::printf("backward steps: %d (goal 0)\n", backwards);
    // The same figures for bench/run, one "figure NAME VALUE UNIT" a line.
    std::printf("figure offset %.6f ms\n", offset * 1000);
    std::printf("figure deviation %.6f ms\n", deviation * 1000);
    std::printf("figure step %.6f ms\n", step * 1000);
    std::printf("figure reader_gap %.6f ms\n", gap * 1000);
    std::printf("figure step_net_of_gap %.6f ms\n", jump * 1000);
    std::printf("figure backward_steps %d count\n", backwards);
    return backwards == 0 ? 0 : 1;
}
