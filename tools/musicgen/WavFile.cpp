/*
 * Writes a float sample buffer as a RIFF/WAVE file with a 44-byte header. The anonymous helpers
 * emit little-endian 16- and 32-bit fields. WriteWav lays out the RIFF, fmt and data chunks in
 * that order, then appends the clamped 16-bit samples.
 */
#include "WavFile.h"

#include <cmath>
#include <cstdint>
#include <fstream>

namespace musicgen
{

namespace
{

void Put16(std::ofstream &out, uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}

void Put32(std::ofstream &out, uint32_t v)
{
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                       static_cast<char>((v >> 16) & 0xff), static_cast<char>(v >> 24)};
    out.write(b, 4);
}

} // namespace

bool WriteWav(const std::string &path, const std::vector<float> &interleaved, int sampleRate)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const uint16_t channels = 2, bits = 16;
    const uint32_t dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(int16_t));
    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: the 4-byte WAVE tag, the 24-byte fmt
    // chunk, the 8-byte data header and the samples, hence 36 plus the data.
    Put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Byte rate, e.g. 48000 * 2 * 16 / 8 = 192000 bytes per second at 48000 Hz.
    Put32(out, static_cast<uint32_t>(sampleRate) * channels * bits / 8);
    Put16(out, channels * bits / 8);
    Put16(out, bits);
    out.write("data", 4);
    Put32(out, dataBytes);
    for (float v : interleaved)
    {
        // Clamping first keeps the product inside int16: 0.5 gives 16384 (16383.5 rounded away
        // from zero), and -1 gives -32767, never -32768.
        long s = std::lround(std::fmax(-1.0f, std::fmin(1.0f, v)) * 32767.0f);
        Put16(out, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    // The stream's fail state sticks once set, so this reports a failure in any write above.
    return static_cast<bool>(out);
}

} // namespace musicgen
