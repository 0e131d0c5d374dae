#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "SoundSource.h"

namespace morv
{
namespace sound
{

// Which decoder a file goes to.
enum class ESoundDecoder
{
    // Nothing known by its first bytes: libsndfile may still know it, else
    // MPEG audio may follow leading bytes.
    Unknown,
    Sndfile,
    Ogg,
    // Begins with an MPEG frame header (its frame may be damaged).
    Mpeg,
    WavPack,
    // A format that is known but not played; the name says which.
    Unsupported,
};

struct RecognisedSound
{
    ESoundDecoder decoder = ESoundDecoder::Unknown;
    // The bytes from the sound's start: ID3v2 tags in front are skipped.
    SoundBytes sound;
    // The file began with an ID3v2 tag.
    bool tagged = false;
    // For Unsupported: the format's name.
    std::string name;
};

// The formats that play, for messages and documentation.
extern const char *const kSupportedFormats;

// Skips ID3v2 tags in front (whatever follows them) and recognises the format
// by its first bytes.
RecognisedSound RecogniseSound(const std::vector<unsigned char> &bytes);

// Where MPEG audio starts at or after `from`: the first frame header followed
// by framesInARow - 1 more of the same kind, each where the one before ends
// (or by the end of the data); bytes.size when there is none. Players look
// past leading bytes this way.
std::size_t FindMpegFrames(SoundBytes bytes, std::size_t from, int framesInARow);

} // namespace sound
} // namespace morv
