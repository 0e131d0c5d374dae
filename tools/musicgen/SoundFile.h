#pragma once

#include <string>
#include <vector>

namespace musicgen
{

// Writes interleaved stereo floats (-1..1) with libsndfile, in the format
// the name's extension says: ".ogg" Ogg Vorbis (quality 6 of 10, stream
// serial number 1, so that the same samples make the same file), anything
// else 16-bit PCM WAV. False with the reason in error on failure.
bool WriteSound(const std::string &path, const std::vector<float> &interleaved, int sampleRate, std::string &error);

} // namespace musicgen
