// Runs the media generators into a scratch directory and checks what they wrote:
// every image decodes at its listed size and shows something, animations change from
// frame to frame, and the soundtrack has the song's length, headroom and beat.
#include <gtest/gtest.h>
#include <lodepng.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageTable.h"
#include "Song.h"
#include "Synth.h"

namespace
{

namespace fs = std::filesystem;

// Adding the process id keeps concurrent test processes apart, and the remove_all first clears
// anything a previous run left under the same name.
fs::path ScratchDir(const std::string &name)
{
    fs::path dir = fs::temp_directory_path() / ("morv-media-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// std::system returns the raw wait status, which is 0 only when the command ran and exited with
// status 0; standard output is thrown away.
int RunQuiet(const std::string &command)
{
    return std::system((command + " > /dev/null").c_str());
}

// Collects the command's standard output in 256-byte pieces; the result is empty if popen fails.
std::string Capture(const std::string &command)
{
    std::string out;
    if (FILE *p = ::popen(command.c_str(), "r"))
    {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    return out;
}

TEST(Artgen, EveryImageDecodesAtItsListedSizeAndAnimates)
{
    fs::path dir = ScratchDir("art");
    // ARTGEN_PATH comes from the build; the generator writes every listed image into dir.
    ASSERT_EQ(RunQuiet(std::string(ARTGEN_PATH) + " " + dir.string()), 0);
    for (const artgen::ImageSpec &spec : artgen::Images())
    {
        SCOPED_TRACE(spec.file);
        std::vector<unsigned char> rgba;
        unsigned w = 0, h = 0;
        ASSERT_EQ(lodepng::decode(rgba, w, h, (dir / spec.file).string()), 0u);
        // A sheet puts its frames side by side, so four frames 96 pixels wide make a
        // 384-pixel-wide image.
        ASSERT_EQ(w, static_cast<unsigned>(spec.frameWidth * spec.frames));
        ASSERT_EQ(h, static_cast<unsigned>(spec.height));

        // Not blank: the colours vary, and transparency is where the table says it is.
        double sum = 0, sum2 = 0;
        size_t clear = 0, opaque = 0, n = static_cast<size_t>(w) * h;
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char *p = &rgba[i * 4];
            // Luminance is scaled by alpha, so a clear pixel counts as 0 and an opaque white one
            // as 255.
            double lum = (0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2]) * p[3] / 255.0;
            sum += lum;
            sum2 += lum * lum;
            clear += p[3] == 0;
            opaque += p[3] == 255;
        }
        // The variance is E[x²] − mean², clamped at zero because float rounding can push it just
        // below zero when the image is flat.
        double mean = sum / n, stddev = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
        EXPECT_GT(stddev, 4.0) << "flat image";
        if (spec.transparent)
        {
            // More than one pixel in fifty must have alpha 0, and at least one must not.
            EXPECT_GT(clear, n / 50) << "expected transparent pixels";
            EXPECT_LT(clear, n) << "fully transparent";
        }
        else
        {
            // Every pixel must have alpha exactly 255.
            EXPECT_EQ(opaque, n) << "expected an opaque picture";
        }

        // Each frame of an animation differs from the one before it.
        for (int f = 1; f < spec.frames; ++f)
        {
            size_t changed = 0;
            for (unsigned y = 0; y < h; ++y)
                for (int x = 0; x < spec.frameWidth; ++x)
                {
                    // a is channel 0 of pixel x in row y of frame f − 1; b is the same pixel one
                    // frame width to the right, in frame f.
                    size_t a = (static_cast<size_t>(y) * w + (f - 1) * spec.frameWidth + x) * 4;
                    size_t b = a + static_cast<size_t>(spec.frameWidth) * 4;
                    for (int c = 0; c < 4; ++c)
                        changed += std::abs(rgba[a + c] - rgba[b + c]) > 24;
                }
            // Over 20 channel values must differ by more than 24 levels between the two frames.
            EXPECT_GT(changed, 20u) << "frame " << f << " repeats frame " << f - 1;
        }
    }
    fs::remove_all(dir);
}

struct Wav
{
    int channels = 0, sampleRate = 0, bits = 0;
    std::vector<int16_t> samples;
};

Wav ReadWav(const fs::path &path)
{
    Wav wav;
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a missing file gives an empty buffer, which the size check below turns
    // into an empty Wav.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian 16-bit read at byte offset o; u32 joins two of them.
    auto u16 = [&](size_t o) {
        return static_cast<int>(static_cast<uint8_t>(bytes[o]) | static_cast<uint8_t>(bytes[o + 1]) << 8);
    };
    auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o)) | static_cast<uint32_t>(u16(o + 2)) << 16; };
    // Only the canonical 44-byte layout is accepted: RIFF, WAVE, then the fmt chunk at offset 12.
    // Anything else returns a Wav with zero channels, which fails the first assertion.
    if (bytes.size() < 44 || std::string(bytes.data(), 4) != "RIFF" || std::string(bytes.data() + 8, 8) != "WAVEfmt ")
        return wav;
    // Fixed offsets in that layout: channels at 22, sample rate at 24, bits per sample at 34, the
    // data tag at 36 and its size at 40.
    wav.channels = u16(22);
    wav.sampleRate = static_cast<int>(u32(24));
    wav.bits = u16(34);
    uint32_t size = u32(40);
    if (std::string(bytes.data() + 36, 4) != "data" || 44 + size > bytes.size())
        return wav;
    // Two bytes per 16-bit sample, left and right interleaved.
    wav.samples.resize(size / 2);
    for (size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = static_cast<int16_t>(u16(44 + 2 * i));
    return wav;
}

TEST(Musicgen, SoundtrackHasTheSongsLengthHeadroomAndBeat)
{
    fs::path dir = ScratchDir("music");
    fs::path path = dir / "song.wav";
    ASSERT_EQ(RunQuiet(std::string(MUSICGEN_PATH) + " " + path.string()), 0);
    Wav wav = ReadWav(path);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.sampleRate, musicgen::kSampleRate);
    ASSERT_EQ(wav.bits, 16);
    // One frame is a left and a right sample.
    const size_t frames = wav.samples.size() / 2;
    // The length must equal the song's duration rounded to whole frames; at a rate of 48000, 68 s
    // gives 3264000 frames.
    EXPECT_EQ(frames, static_cast<size_t>(std::lround(musicgen::SongSeconds() * wav.sampleRate)));
    EXPECT_NEAR(musicgen::SongSeconds(), 68.0, 1e-4);

    // Headroom: nothing reaches full scale.
    int peak = 0;
    for (int16_t s : wav.samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // A peak under 32000 leaves headroom below the 16-bit limit, and one over 16000 shows the mix
    // is not too quiet.
    EXPECT_LT(peak, 32000);
    EXPECT_GT(peak, 16000);

    // The beat: low-passed mono energy jumps right after every beat of the sections with a full kick.
    std::vector<float> low(frames);
    float state = 0.0f;
    // One-pole low-pass coefficient for a 150 Hz cutoff, k = 1 − e^(−2π·150/rate); each step moves
    // state a fraction k toward the input.
    const float k = 1.0f - std::exp(-2.0f * 3.14159265f * 150.0f / wav.sampleRate);
    for (size_t i = 0; i < frames; ++i)
    {
        float mono = (wav.samples[2 * i] + wav.samples[2 * i + 1]) * 0.5f;
        state += k * (mono - state);
        // The square of the filtered signal serves as its momentary power.
        low[i] = state * state;
    }
    // Mean power over [from, to) seconds; a negative start is clamped to 0, frames past the end
    // are not summed, and max(1, …) stops an empty window from dividing by zero.
    auto energy = [&](double from, double to) {
        size_t a = static_cast<size_t>(std::max(0.0, from) * wav.sampleRate),
               b = static_cast<size_t>(to * wav.sampleRate);
        double e = 0;
        for (size_t i = a; i < b && i < frames; ++i)
            e += low[i];
        return e / std::max<size_t>(1, b - a);
    };
    int beats = 0, onsets = 0;
    for (const musicgen::Section &s : musicgen::Sections())
    {
        // Sections named breakdown or outro are left out of the count.
        if (s.name == "breakdown" || s.name == "outro")
            continue;
        // Each beat time is the start of the section's first bar plus b beat lengths.
        for (int b = 0; b < s.bars * musicgen::kBeatsPerBar; ++b)
        {
            double t = musicgen::BarSeconds(s.firstBar) + b * musicgen::SecondsPerBeat();
            // Beats within the first 0.1 s are skipped, because the window before them would reach
            // past the start.
            if (t < 0.1)
                continue;
            ++beats;
            // An onset is counted when the 50 ms after the beat carry more than three times the
            // power of the window from 60 to 10 ms before it.
            onsets += energy(t, t + 0.05) > 3.0 * energy(t - 0.06, t - 0.01);
        }
    }
    EXPECT_GT(beats, 100);
    // Integer arithmetic, so 120 beats require at least 114 onsets.
    EXPECT_GE(onsets, beats * 95 / 100) << onsets << " of " << beats << " beats start with a kick";
    fs::remove_all(dir);
}

TEST(Musicgen, BuildEncodedTheSoundtrackToOggVorbis)
{
    // BUILT_OGG_PATH is the file the build produced, not one generated by this test.
    const std::string ogg = BUILT_OGG_PATH;
    ASSERT_TRUE(fs::exists(ogg)) << "no " << ogg;
    // soxi -D prints the duration in seconds; its errors are discarded, so a file it cannot read
    // gives an empty string.
    std::string seconds = Capture("soxi -D '" + ogg + "' 2>/dev/null");
    ASSERT_FALSE(seconds.empty()) << "soxi cannot read " << ogg;
    EXPECT_NEAR(std::stod(seconds), musicgen::SongSeconds(), 0.05);
    // soxi -e prints the encoding name.
    EXPECT_NE(Capture("soxi -e '" + ogg + "' 2>/dev/null").find("Vorbis"), std::string::npos);
}

std::string ReadBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The Ogg stream's serial number is fixed, so that every build writes the
// same file; every page keeps a valid checksum (sox decodes it whole).
TEST(Musicgen, OggVorbisIsTheSameFromRunToRun)
{
    fs::path dir = ScratchDir("music-ogg");
    const fs::path first = dir / "a.ogg", second = dir / "b.ogg";
    ASSERT_EQ(RunQuiet(std::string(MUSICGEN_PATH) + " " + first.string()), 0);
    ASSERT_EQ(RunQuiet(std::string(MUSICGEN_PATH) + " " + second.string()), 0);
    const std::string bytes = ReadBytes(first);
    // The first page header must be complete before fixed offsets are read from it.
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(bytes.compare(0, 4, "OggS"), 0);
    // In an Ogg page header the serial number is a little-endian 32-bit field at offset 14; it
    // must be 1.
    EXPECT_EQ(bytes.substr(14, 4), std::string("\x01\0\0\0", 4)) << "stream serial number";
    // The two runs must write byte-for-byte identical files.
    EXPECT_TRUE(bytes == ReadBytes(second)) << "two runs wrote different files";
    const std::string seconds =
        Capture("sox '" + first.string() + "' -n stat 2>&1 | sed -n 's/^Length (seconds): *//p'");
    ASSERT_FALSE(seconds.empty()) << "sox cannot decode " << first;
    EXPECT_NEAR(std::stod(seconds), musicgen::SongSeconds(), 0.01);
    fs::remove_all(dir);
}

} // namespace
