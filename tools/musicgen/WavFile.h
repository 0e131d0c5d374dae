#pragma once

#include <string>
#include <vector>

namespace musicgen
{

// Writes interleaved stereo floats (-1..1) as a 16-bit PCM RIFF/WAVE file; false on failure.
bool WriteWav(const std::string &path, const std::vector<float> &interleaved, int sampleRate);

} // namespace musicgen
