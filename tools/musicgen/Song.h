#pragma once

#include <string>
#include <vector>

namespace musicgen
{

constexpr float kTempo = 120.0f; // beats per minute
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 34;
constexpr float kRowsPerBeat = 8.0f; // the player's sync-track rows

struct Section
{
    std::string name;
    int firstBar;
    int bars;
};

// The song's sections in order; together they cover every bar.
const std::vector<Section> &Sections();

float SecondsPerBeat();
float BarSeconds(int bar);
float SongSeconds();

// Renders the whole song: interleaved stereo floats at kSampleRate, peak below 1.
std::vector<float> RenderSong();

} // namespace musicgen
