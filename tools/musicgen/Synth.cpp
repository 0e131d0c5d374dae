/*
 * Synthesises drum hits and notes sample by sample into a stereo Bus. Each voice function first
 * bounds its length with Clip, then builds fresh Noise, Filter and Saw objects. Every note
 * therefore starts from the same oscillator and filter state, and the same call always renders the
 * same samples. Per frame, a voice computes its time t = i / kSampleRate, shapes pitch, cutoff and
 * level from it with exponentials or Envelope, and adds the result into the bus through Bus::Add.
 * Because Add sums, overlapping notes mix.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace musicgen
{

namespace
{

constexpr float kPi = 3.14159265358979f;

// Frames a voice may write from start: its length cut at the end of the bus, or 0 when start lies
// past the end.
size_t Clip(const Bus &bus, size_t start, size_t length)
{
    return start >= bus.Frames() ? 0 : std::min(length, bus.Frames() - start);
}

// Linear attack, then hold, then a release of the given length after `length` frames.
float Envelope(size_t i, size_t length, float attack, float release)
{
    float t = static_cast<float>(i) / kSampleRate;
    float a = attack > 0.0f ? std::min(1.0f, t / attack) : 1.0f;
    if (i < length)
        return a;
    float r = (static_cast<float>(i - length) / kSampleRate) / release;
    return r >= 1.0f ? 0.0f : a * (1.0f - r) * (1.0f - r);
}

} // namespace

void Bus::Add(size_t i, float v, float pan)
{
    if (i >= Frames())
        return;
    // Maps pan -1..1 to an angle of 0..π/2. Pan -1 puts everything left; pan 0 gives both sides
    // cos(π/4), about 0.707, which keeps the power constant.
    float a = (pan + 1.0f) * 0.25f * kPi;
    left[i] += v * std::cos(a);
    right[i] += v * std::sin(a);
}

float Noise::Next()
{
    // Xorshift with shifts 13, 17 and 5. A state of zero would stay zero, and the constructor's +1
    // makes that unlikely for the seeds passed here.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Divides by 2^31 and subtracts 1, which maps the unsigned state onto -1 up to just under 1.
    return static_cast<float>(state_) / 2147483648.0f - 1.0f;
}

Filter::Out Filter::Process(float in, float cutoffHz, float resonance)
{
    // Cutoff is held between 20 Hz and 0.45 of the sample rate (19845 Hz), keeping the tan below
    // its pole.
    cutoffHz = std::clamp(cutoffHz, 20.0f, kSampleRate * 0.45f);
    float g = std::tan(kPi * cutoffHz / kSampleRate);
    // Resonance is capped at 0.97, so the damping k stays at least 0.06 and the filter cannot ring
    // without end.
    float k = 2.0f - 2.0f * std::clamp(resonance, 0.0f, 0.97f);
    float a1 = 1.0f / (1.0f + g * (g + k)), a2 = g * a1, a3 = g * a2;
    float v3 = in - ic2_;
    float v1 = a1 * ic1_ + a2 * v3;
    float v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // Trapezoidal integrator update. The two states carry the filter between calls, so a Filter
    // must be fed one sample per call, in order.
    ic1_ = 2.0f * v1 - ic1_;
    ic2_ = 2.0f * v2 - ic2_;
    return Out{v2, v1, in - k * v1 - v2};
}

float Saw::Next(float hz)
{
    float dt = hz / kSampleRate;
    // The naive ramp runs from -1 to 1 over one period. For example, 441 Hz gives dt = 0.01.
    float v = 2.0f * phase_ - 1.0f;
    // Subtract the polyBLEP residual around the wrap to remove most aliasing.
    if (phase_ < dt)
    {
        // Just after the wrap. For example, with phase 0.005 and dt 0.01, t = 0.5 and the
        // correction is -0.25, turning -0.99 into -0.74.
        float t = phase_ / dt;
        v -= t + t - t * t - 1.0f;
    }
    else if (phase_ > 1.0f - dt)
    {
        float t = (phase_ - 1.0f) / dt;
        v -= t * t + t + t + 1.0f;
    }
    phase_ += dt;
    // Wraps by one period only, which holds while hz stays below the sample rate.
    if (phase_ >= 1.0f)
        phase_ -= 1.0f;
    return v;
}

float MidiToHz(float note)
{
    // Note 69 gives 440 Hz, and each 12 steps doubles or halves it; note 57 gives 220 Hz.
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

void Kick(Bus &bus, size_t start, float gain)
{
    // Half a second. The pitch falls from 166 Hz towards 46 Hz while the body decays.
    size_t n = Clip(bus, start, kSampleRate / 2);
    float phase = 0.0f;
    // Fixed seed, so every kick's click is identical.
    Noise click(7u);
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float hz = 46.0f + 120.0f * std::exp(-t * 28.0f);
        phase += hz / kSampleRate;
        float body = std::sin(2.0f * kPi * phase) * std::exp(-t * 7.0f);
        float v = std::tanh(1.6f * body) + click.Next() * 0.25f * std::exp(-t * 400.0f);
        bus.Add(start + i, v * gain, 0.0f);
    }
}

void Snare(Bus &bus, size_t start, float gain, uint32_t seed)
{
    // 0.3 s: a tone sliding from 240 to 180 Hz plus noise band-passed at 2400 Hz.
    size_t n = Clip(bus, start, kSampleRate * 3 / 10);
    Noise noise(seed);
    Filter f;
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        phase += (180.0f + 60.0f * std::exp(-t * 40.0f)) / kSampleRate;
        float tone = std::sin(2.0f * kPi * phase) * std::exp(-t * 25.0f) * 0.55f;
        float rattle = f.Process(noise.Next(), 2400.0f, 0.3f).band * std::exp(-t * 13.0f) * 1.3f;
        bus.Add(start + i, (tone + rattle) * gain, 0.05f);
    }
}

void Hat(Bus &bus, size_t start, float gain, bool open, float pan, uint32_t seed)
{
    // Open hats last 1/3 s with a slow decay (9); closed ones 1/12 s with decay 70. Both use noise
    // high-passed at 7500 Hz.
    size_t n = Clip(bus, start, open ? kSampleRate / 3 : kSampleRate / 12);
    Noise noise(seed);
    Filter f;
    float decay = open ? 9.0f : 70.0f;
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float v = f.Process(noise.Next(), 7500.0f, 0.2f).high * std::exp(-t * decay);
        bus.Add(start + i, v * gain, pan);
    }
}

void Crash(Bus &bus, size_t start, float gain, uint32_t seed)
{
    size_t n = Clip(bus, start, kSampleRate * 2);
    // Two independently seeded noise streams panned ±0.7 give the crash its width.
    Noise l(seed), r(seed + 1u);
    Filter fl, fr;
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float e = std::exp(-t * 2.2f) * gain;
        bus.Add(start + i, fl.Process(l.Next(), 5000.0f, 0.1f).high * e, -0.7f);
        bus.Add(start + i, fr.Process(r.Next(), 5000.0f, 0.1f).high * e, 0.7f);
    }
}

void Riser(Bus &bus, size_t start, size_t length, float gain, uint32_t seed)
{
    size_t n = Clip(bus, start, length);
    Noise noise(seed);
    Filter f;
    for (size_t i = 0; i < n; ++i)
    {
        // u runs 0 to 1 over the full length, even when Clip shortens n. Cutoff then sweeps 300 to
        // 6300 Hz while level and stereo wobble follow u.
        float u = static_cast<float>(i) / length;
        float v = f.Process(noise.Next(), 300.0f + 6000.0f * u * u, 0.6f).band;
        bus.Add(start + i, v * u * u * gain, std::sin(u * 12.0f) * 0.5f);
    }
}

void Bass(Bus &bus, size_t start, size_t length, float note, float gain)
{
    // Renders 1/20 s past length so the release tail set in Envelope is heard.
    size_t n = Clip(bus, start, length + kSampleRate / 20);
    float hz = MidiToHz(note);
    Saw a, b;
    // The second saw is half a period ahead and 0.5% sharp for a slow beating; a sine at the
    // note's pitch is added below the filtered saws.
    b.SetPhase(0.5f);
    Filter f;
    float sub = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float env = Envelope(i, length, 0.004f, 0.05f);
        float cutoff = 180.0f + 1400.0f * std::exp(-t * 14.0f);
        float raw = a.Next(hz) * 0.6f + b.Next(hz * 1.005f) * 0.4f;
        sub += hz / kSampleRate;
        float v = f.Process(raw, cutoff, 0.45f).low + 0.6f * std::sin(2.0f * kPi * sub);
        bus.Add(start + i, v * env * gain, 0.0f);
    }
}

void Pad(Bus &bus, size_t start, size_t length, float note, float gain, float pan, float brightness)
{
    // 0.6 s, matching the 0.6 s release passed to Envelope, so the tail fades out before the voice
    // stops.
    size_t release = kSampleRate * 6 / 10;
    size_t n = Clip(bus, start, length + release);
    float hz = MidiToHz(note);
    // Three detuned saws spread across the stereo field.
    Saw saws[3];
    const float detune[3] = {0.9962f, 1.0f, 1.0041f};
    const float pans[3] = {-0.6f, 0.0f, 0.6f};
    Filter filters[3];
    for (int k = 0; k < 3; ++k)
        saws[k].SetPhase(0.31f * k);
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float env = Envelope(i, length, 0.35f, 0.6f);
        // Base cutoff 500 + 1300 × brightness, for example 760 Hz at brightness 0.2. A 0.25 Hz
        // sine moves it ±25%.
        float cutoff = (500.0f + 1300.0f * brightness) * (1.0f + 0.25f * std::sin(2.0f * kPi * 0.25f * t));
        for (int k = 0; k < 3; ++k)
        {
            float v = filters[k].Process(saws[k].Next(hz * detune[k]), cutoff, 0.2f).low;
            bus.Add(start + i, v * env * gain * 0.45f, std::clamp(pan + pans[k], -1.0f, 1.0f));
        }
    }
}

void Lead(Bus &bus, size_t start, size_t length, float note, float gain)
{
    size_t n = Clip(bus, start, length + kSampleRate / 8);
    Saw a, b;
    b.SetPhase(0.25f);
    Filter f;
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        // Vibrato fades in after the note has sounded for a moment.
        float vib = 1.0f + 0.004f * std::sin(2.0f * kPi * 5.5f * t) * std::min(1.0f, t * 3.0f);
        float hz = MidiToHz(note) * vib;
        float env = Envelope(i, length, 0.01f, 0.12f);
        float cutoff = 900.0f + 3200.0f * std::exp(-t * 6.0f);
        // The second saw sounds about an octave up at a quarter of the level.
        float v = f.Process(a.Next(hz) * 0.5f + b.Next(hz * 2.003f) * 0.25f, cutoff, 0.35f).low;
        bus.Add(start + i, v * env * gain, 0.0f);
    }
}

void Pluck(Bus &bus, size_t start, float note, float gain, float pan)
{
    // A fixed 1/3 s whatever the note. The cutoff falls from 5400 Hz towards 400 Hz as the level
    // decays.
    size_t n = Clip(bus, start, kSampleRate / 3);
    Saw a;
    Filter f;
    float hz = MidiToHz(note);
    for (size_t i = 0; i < n; ++i)
    {
        float t = static_cast<float>(i) / kSampleRate;
        float v = f.Process(a.Next(hz), 400.0f + 5000.0f * std::exp(-t * 30.0f), 0.5f).low * std::exp(-t * 12.0f);
        bus.Add(start + i, v * gain, pan);
    }
}

} // namespace musicgen
