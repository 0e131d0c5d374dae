#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// What the tests measure in decoded sound: levels of single frequencies, the
// strongest of the rest, and whole files through the decoder.

// A file decoded to its end by morv::sound::SoundDecoder at the given output
// rate: stereo frames, the length it announced, and why it refused the file.
struct DecodedSound
{
    bool opened = false;
    std::string error;
    std::string notice;
    std::int64_t length = 0;
    std::vector<float> stereo;

    std::size_t Frames() const { return stereo.size() / 2; }
};
DecodedSound DecodeSound(const std::vector<unsigned char> &bytes, int outputRate);

double Decibels(double ratio);

// The amplitude of frequency hz in one channel of interleaved frames, over
// count frames from first, through a 7-term Blackman-Harris window (side lobes
// 180 dB down, so components 110 dB below the tone can be seen).
double ToneAmplitude(const std::vector<float> &frames, int channels, int channel, std::size_t first, std::size_t count,
                     double rate, double hz);

struct Component
{
    double amplitude = 0.0;
    double hz = 0.0;
};
// The strongest frequency in one channel, over count frames (a power of two)
// from first, that lies more than guard Hz from each of the given ones.
Component StrongestOther(const std::vector<float> &frames, int channels, int channel, std::size_t first,
                         std::size_t count, double rate, const std::vector<double> &except, double guard);
