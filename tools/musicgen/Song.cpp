#include "Song.h"

#include <algorithm>
#include <cmath>

#include "Synth.h"

namespace musicgen
{

namespace
{

// One bar per chord: A minor, F major, C major, G major.
const float kChords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
const float kRoots[4] = {33, 29, 36, 31};

struct Note
{
    float beat, pitch, length;
};

// A four-bar melody over the chord cycle.
const Note kMelody[] = {
    {0.0f, 69, 1.0f},  {1.0f, 72, 0.5f},  {1.5f, 76, 1.5f},  {3.0f, 74, 1.0f},  {4.0f, 72, 1.5f},
    {5.5f, 69, 0.5f},  {6.0f, 72, 1.0f},  {7.0f, 77, 1.0f},  {8.0f, 76, 1.5f},  {9.5f, 74, 0.5f},
    {10.0f, 72, 1.0f}, {11.0f, 67, 1.0f}, {12.0f, 71, 1.0f}, {13.0f, 74, 1.0f}, {14.0f, 79, 2.0f},
};

size_t Frame(float seconds)
{
    return static_cast<size_t>(std::lround(seconds * kSampleRate));
}

bool In(int bar, const char *section)
{
    for (const Section &s : Sections())
        if (s.name == section)
            return bar >= s.firstBar && bar < s.firstBar + s.bars;
    return false;
}

// A feedback delay on a bus, the echo a dotted eighth later and alternating sides.
void PingPong(Bus &bus, float seconds, float feedback, float mix)
{
    size_t d = Frame(seconds);
    std::vector<float> l(bus.Frames(), 0.0f), r(bus.Frames(), 0.0f);
    for (size_t i = d; i < bus.Frames(); ++i)
    {
        l[i] = (bus.right[i - d] + r[i - d]) * feedback;
        r[i] = (bus.left[i - d] + l[i - d]) * feedback;
    }
    for (size_t i = 0; i < bus.Frames(); ++i)
    {
        bus.left[i] += l[i] * mix;
        bus.right[i] += r[i] * mix;
    }
}

} // namespace

const std::vector<Section> &Sections()
{
    static const std::vector<Section> kSections = {
        {"intro", 0, 8}, {"main", 8, 16}, {"breakdown", 24, 4}, {"finale", 28, 4}, {"outro", 32, 2}};
    return kSections;
}

float SecondsPerBeat()
{
    return 60.0f / kTempo;
}
float BarSeconds(int bar)
{
    return bar * kBeatsPerBar * SecondsPerBeat();
}
float SongSeconds()
{
    return BarSeconds(kBars);
}

std::vector<float> RenderSong()
{
    const size_t frames = Frame(SongSeconds());
    const float beat = SecondsPerBeat();
    Bus drums(frames), music(frames), lead(frames);
    std::vector<size_t> kicks;

    for (int bar = 0; bar < kBars; ++bar)
    {
        const float t0 = BarSeconds(bar);
        const int chord = bar % 4;
        const bool breakdown = In(bar, "breakdown"), intro = In(bar, "intro"), outro = In(bar, "outro");
        const bool full = In(bar, "main") || In(bar, "finale");

        // Drums: the kick on every beat (softer in the breakdown); snare on 2 and 4 once the groove is in.
        for (int b = 0; b < kBeatsPerBar; ++b)
        {
            float t = t0 + b * beat;
            uint32_t seed = static_cast<uint32_t>(bar * 16 + b * 4);
            Kick(drums, Frame(t), breakdown ? 0.5f : (intro && bar < 2 ? 0.75f : 0.95f));
            if (!breakdown)
                kicks.push_back(Frame(t));
            if ((b == 1 || b == 3) && (full || outro || (intro && bar >= 4)))
                Snare(drums, Frame(t), 0.55f, seed + 1u);
            if (breakdown && bar == 27 && b >= 2)
            {
                for (int k = 0; k < 4; ++k)
                    Snare(drums, Frame(t + k * beat / 4.0f), 0.18f + 0.1f * (b - 2) + 0.04f * k, seed + 2u + k);
            }
            if (bar >= 2 || !intro)
            {
                // Closed hats on the eighths, an open one on each off-beat in the full sections.
                Hat(drums, Frame(t), 0.12f, false, 0.35f, seed + 3u);
                bool openHat = full && !breakdown;
                Hat(drums, Frame(t + beat / 2.0f), openHat ? 0.16f : 0.15f, openHat, -0.3f, seed + 4u);
                if (full)
                {
                    Hat(drums, Frame(t + beat / 4.0f), 0.06f, false, 0.5f, seed + 5u);
                    Hat(drums, Frame(t + 3.0f * beat / 4.0f), 0.06f, false, 0.5f, seed + 6u);
                }
            }
        }
        if (bar == 8 || bar == 28)
            Crash(drums, Frame(t0), 0.18f, static_cast<uint32_t>(bar));
        if (bar == 27)
            Riser(music, Frame(t0), Frame(BarSeconds(1)), 0.25f, 99u);

        // Pad on every bar, brighter as the song builds.
        float brightness = intro ? 0.2f + 0.05f * bar : (breakdown ? 0.35f : 0.7f);
        for (int k = 0; k < 3; ++k)
            Pad(music, Frame(t0), Frame(BarSeconds(1)), kChords[chord][k], breakdown ? 0.14f : 0.09f, (k - 1) * 0.3f,
                brightness);

        // Bass in eighths from the second half of the intro, root and octave.
        if ((intro && bar >= 4) || full || outro)
        {
            for (int e = 0; e < 8; ++e)
            {
                float pitch = kRoots[chord] + (e % 4 == 2 ? 12.0f : 0.0f);
                Bass(music, Frame(t0 + e * beat / 2.0f), Frame(beat * 0.4f), pitch, 0.26f);
            }
        }
        // Arpeggio of sixteenths in the breakdown and the finale.
        if (breakdown || In(bar, "finale"))
        {
            for (int s = 0; s < 16; ++s)
            {
                float pitch = kChords[chord][s % 3] + 12.0f * ((s / 3) % 2);
                Pluck(music, Frame(t0 + s * beat / 4.0f), pitch, breakdown ? 0.2f : 0.08f, s % 2 ? 0.4f : -0.4f);
            }
        }
        // The melody in the second half of the main section and, an octave up, in the finale.
        if ((In(bar, "main") && bar >= 16) || In(bar, "finale"))
        {
            float octave = In(bar, "finale") ? 12.0f : 0.0f;
            for (const Note &n : kMelody)
            {
                if (static_cast<int>(n.beat) / kBeatsPerBar != chord)
                    continue;
                float start = t0 + (n.beat - chord * kBeatsPerBar) * beat;
                Lead(lead, Frame(start), Frame(n.length * beat * 0.9f), n.pitch + octave, 0.16f);
            }
        }
    }
    PingPong(lead, beat * 0.75f, 0.4f, 0.5f);

    // The music ducks under each kick so the beat stays clear.
    std::vector<float> duck(frames, 1.0f);
    for (size_t k : kicks)
        for (size_t i = 0; i < static_cast<size_t>(kSampleRate / 4) && k + i < frames; ++i)
        {
            float t = static_cast<float>(i) / kSampleRate;
            duck[k + i] = std::min(duck[k + i], 1.0f - 0.6f * std::exp(-t * 14.0f));
        }

    std::vector<float> out(frames * 2);
    const float fadeStart = BarSeconds(Sections().back().firstBar);
    float peak = 0.0f;
    for (size_t i = 0; i < frames; ++i)
    {
        float l = drums.left[i] + (music.left[i] + lead.left[i]) * duck[i];
        float r = drums.right[i] + (music.right[i] + lead.right[i]) * duck[i];
        // Gentle saturation on the sum, then the outro's fade to silence at the last sample.
        l = std::tanh(l * 1.1f);
        r = std::tanh(r * 1.1f);
        float t = static_cast<float>(i) / kSampleRate;
        float fade =
            t < fadeStart ? 1.0f : 0.5f + 0.5f * std::cos(3.14159265f * (t - fadeStart) / (SongSeconds() - fadeStart));
        fade *= std::min(1.0f, t / 0.005f);
        out[2 * i] = l * fade;
        out[2 * i + 1] = r * fade;
        peak = std::max(peak, std::max(std::fabs(out[2 * i]), std::fabs(out[2 * i + 1])));
    }
    // Normalise to about -1 dBFS so the encoded file never clips.
    const float gain = peak > 0.0f ? 0.89f / peak : 1.0f;
    for (float &v : out)
        v *= gain;
    return out;
}

} // namespace musicgen
