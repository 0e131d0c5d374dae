#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace musicgen
{

constexpr int kSampleRate = 44100;

// A stereo bus of float samples; voices add themselves into it.
struct Bus
{
    std::vector<float> left, right;
    explicit Bus(size_t frames) : left(frames, 0.0f), right(frames, 0.0f) {}
    size_t Frames() const { return left.size(); }
    // Adds a mono sample at frame i with an equal-power pan (-1 left .. 1 right).
    void Add(size_t i, float v, float pan);
};

// Deterministic white noise in -1..1; each voice owns one, seeded by its note.
class Noise
{
public:
    explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    float Next();

private:
    uint32_t state_;
};

// Zero-delay state-variable filter (low, band and high outputs of one stage).
class Filter
{
public:
    struct Out
    {
        float low, band, high;
    };
    Out Process(float in, float cutoffHz, float resonance);

private:
    float ic1_ = 0.0f, ic2_ = 0.0f;
};

// Band-limited sawtooth by polynomial smoothing of its reset step.
class Saw
{
public:
    float Next(float hz);
    void SetPhase(float p) { phase_ = p; }

private:
    float phase_ = 0.0f;
};

float MidiToHz(float note);

// Percussion and instruments. Each renders one note starting at frame `start` into the bus.
void Kick(Bus &bus, size_t start, float gain);
void Snare(Bus &bus, size_t start, float gain, uint32_t seed);
void Hat(Bus &bus, size_t start, float gain, bool open, float pan, uint32_t seed);
void Crash(Bus &bus, size_t start, float gain, uint32_t seed);
void Riser(Bus &bus, size_t start, size_t length, float gain, uint32_t seed);
void Bass(Bus &bus, size_t start, size_t length, float note, float gain);
void Pad(Bus &bus, size_t start, size_t length, float note, float gain, float pan, float brightness);
void Lead(Bus &bus, size_t start, size_t length, float note, float gain);
void Pluck(Bus &bus, size_t start, float note, float gain, float pan);

} // namespace musicgen
