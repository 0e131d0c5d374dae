#pragma once

#include <vector>

#include "SoundSource.h"

namespace morv
{
namespace sound
{

enum class ELayoutChunk
{
    Missing,
    // The chunk does not place each channel once in a known place.
    Unusable,
    Usable,
};

// The channel layout chunk of an AIFF ("CHAN") or CAF ("chan") file, read here
// because libsndfile 1.2 copies it into a map that may be shorter than the
// channels (empty when the chunk comes before COMM, as ffmpeg writes it), and
// then hands out what lies beyond. speakers is set when it is Usable.
ELayoutChunk ReadCoreAudioLayout(SoundBytes bytes, int channels, std::vector<ESpeaker> &speakers);

} // namespace sound
} // namespace morv
