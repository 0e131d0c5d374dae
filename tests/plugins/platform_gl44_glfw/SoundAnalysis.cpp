/*
 * Decodes whole sound files through SoundDecoder into interleaved stereo floats and measures their
 * frequency content. ToneAmplitude correlates one channel with a single frequency. StrongestOther
 * runs a radix-2 FFT and picks the largest bin lying away from the given tones. Both apply the
 * same window and divide by the window's sum, so an exact sine of amplitude A reads as A.
 */
#include "SoundAnalysis.h"

#include <cmath>
#include <complex>

#include "SoundDecoder.h"

namespace
{

constexpr double kPi = 3.14159265358979323846;

double Window(std::size_t i, std::size_t count)
{
    static const double kTerms[7] = {0.27105140069342, 0.43329793923448, 0.21812299954311, 0.06592544638803,
                                     0.01081174209837, 0.00077658482522, 0.00001388721735};
    // x runs over one period, from 0 up to just short of 2π, because i stops at count-1.
    const double x = 2.0 * kPi * double(i) / double(count);
    double w = 0.0;
    for (int k = 0; k < 7; ++k)
        w += (k % 2 ? -1.0 : 1.0) * kTerms[k] * std::cos(k * x);
    return w;
}

void Fft(std::vector<std::complex<double>> &a)
{
    const std::size_t n = a.size();
    // Bit-reversal permutation: j follows the reversed-bit form of i, built by carrying from the
    // top bit down. This needs n to be a power of two. For n = 8, i = 1 swaps with j = 4 and i = 3
    // with j = 6.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        // Forward transform (negative exponent) with no scaling; callers divide by the window sum
        // instead.
        const std::complex<double> step = std::polar(1.0, -2.0 * kPi / double(length));
        for (std::size_t i = 0; i < n; i += length)
        {
            std::complex<double> w = 1.0;
            for (std::size_t j = 0; j < length / 2; ++j, w *= step)
            {
                const std::complex<double> u = a[i + j];
                const std::complex<double> v = a[i + j + length / 2] * w;
                a[i + j] = u + v;
                a[i + j + length / 2] = u - v;
            }
        }
    }
}

} // namespace

DecodedSound DecodeSound(const std::vector<unsigned char> &bytes, int outputRate)
{
    DecodedSound result;
    morv::sound::SoundDecoder decoder(bytes, outputRate);
    result.opened = decoder.Open(result.error);
    if (!result.opened)
        return result;
    result.notice = decoder.Notice();
    result.length = decoder.OutputFrames();
    std::vector<float> block(4096 * 2);
    // Read returns whole stereo frames, two floats each, and the loop ends when it returns 0.
    while (std::size_t got = decoder.Read(block.data(), 4096))
    {
        result.stereo.insert(result.stereo.end(), block.begin(), block.begin() + std::ptrdiff_t(got * 2));
        // A length that never ends is a fault, not a reason to run out of memory.
        if (result.Frames() > std::size_t(outputRate) * 3600)
            break;
    }
    return result;
}

double Decibels(double ratio)
{
    // This is the amplitude form of decibels, and a ratio of 0 gives minus infinity.
    return 20.0 * std::log10(ratio);
}

double ToneAmplitude(const std::vector<float> &frames, int channels, int channel, std::size_t first, std::size_t count,
                     double rate, double hz)
{
    double re = 0.0;
    double im = 0.0;
    double gain = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double w = Window(i, count);
        const double v = frames[(first + i) * std::size_t(channels) + std::size_t(channel)] * w;
        const double phase = 2.0 * kPi * hz * double(i) / rate;
        re += v * std::cos(phase);
        im -= v * std::sin(phase);
        gain += w;
    }
    // The factor 2 restores the half of a real sine's energy that lies at the negative frequency.
    return 2.0 * std::sqrt(re * re + im * im) / gain;
}

Component StrongestOther(const std::vector<float> &frames, int channels, int channel, std::size_t first,
                         std::size_t count, double rate, const std::vector<double> &except, double guard)
{
    std::vector<std::complex<double>> bins(count);
    double gain = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double w = Window(i, count);
        bins[i] = frames[(first + i) * std::size_t(channels) + std::size_t(channel)] * w;
        gain += w;
    }
    Fft(bins);
    Component strongest;
    // Skips bin 0 (DC) and stops below count/2. Bins are rate/count apart, so 8192 frames at 44100
    // Hz give about 5.38 Hz per bin.
    for (std::size_t bin = 1; bin < count / 2; ++bin)
    {
        const double hz = double(bin) * rate / double(count);
        bool excepted = false;
        for (double tone : except)
            excepted = excepted || std::fabs(hz - tone) <= guard;
        const double amplitude = 2.0 * std::abs(bins[bin]) / gain;
        // strongest starts at {0, 0}, so a result of 0 Hz means every bin was excluded or silent.
        if (!excepted && amplitude > strongest.amplitude)
            strongest = Component{amplitude, hz};
    }
    return strongest;
}
