/*
 * Reads the speaker placement of AIFF/AIFC and CAF files from their channel layout chunk.
 * FindLayoutChunk walks the chunk list to that chunk. ReadCoreAudioLayout turns its layout tag,
 * its per-channel descriptions or its mask into one speaker per channel. It reports whether the
 * chunk was missing, unusable or usable, and speakers holds the placement on Usable.
 */
#include "CoreAudioLayout.h"

#include <cstdint>
#include <cstring>
#include <set>

namespace morv
{
namespace sound
{
namespace
{

std::uint32_t Big32(const unsigned char *p)
{
    // Big-endian 32-bit read; the bytes 00 00 01 02 give 258.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

bool Is(const unsigned char *p, const char *id)
{
    return std::memcmp(p, id, 4) == 0;
}

// Where the layout chunk's data lies; false when the file has none.
bool FindLayoutChunk(SoundBytes bytes, const unsigned char *&data, std::size_t &size)
{
    // Every read stays within end: a chunk header is read only when 8 (AIFF) or 12 (CAF) bytes
    // remain, and a layout chunk's size is cut to what remains.
    const std::size_t end = bytes.size;
    if (end >= 12 && Is(bytes.data, "FORM") && (Is(bytes.data + 8, "AIFF") || Is(bytes.data + 8, "AIFC")))
    {
        for (std::size_t at = 12; at + 8 <= end;)
        {
            const std::size_t length = Big32(bytes.data + at + 4);
            if (Is(bytes.data + at, "CHAN"))
            {
                data = bytes.data + at + 8;
                size = std::min(length, end - at - 8);
                return true;
            }
            if (length > end - at - 8)
                break;
            // AIFF chunks are padded to even length: a 5-byte chunk at 12 puts the next header at
            // 12 + 8 + 5 + 1 = 26.
            at += 8 + length + (length & 1);
        }
    }
    if (end >= 8 && Is(bytes.data, "caff"))
    {
        for (std::size_t at = 8; at + 12 <= end;)
        {
            // CAF chunk headers hold a 64-bit big-endian size after the 4-byte id, and their
            // chunks carry no padding.
            const std::uint64_t length = (std::uint64_t(Big32(bytes.data + at + 4)) << 32) | Big32(bytes.data + at + 8);
            if (Is(bytes.data + at, "chan"))
            {
                data = bytes.data + at + 12;
                size = std::size_t(std::min<std::uint64_t>(length, end - at - 12));
                return true;
            }
            if (length > end - at - 12)
                break;
            at += 12 + std::size_t(length);
        }
    }
    return false;
}

// Core Audio's channel labels that have a place here.
ESpeaker FromLabel(std::uint32_t label)
{
    switch (label)
    {
    case 1:  // left
    case 7:  // left centre
    case 38: // left total
        return ESpeaker::FrontLeft;
    case 2:
    case 8:
    case 39:
        return ESpeaker::FrontRight;
    case 3:
        return ESpeaker::FrontCenter;
    case 4:
        return ESpeaker::LowFrequency;
    case 5:  // left surround
    case 33: // rear surround left
        return ESpeaker::BackLeft;
    case 6:
    case 34:
        return ESpeaker::BackRight;
    case 9: // centre surround
        return ESpeaker::BackCenter;
    case 10: // left surround direct
        return ESpeaker::SideLeft;
    case 11:
        return ESpeaker::SideRight;
    case 42:
        return ESpeaker::Mono;
    default:
        return ESpeaker::Unknown;
    }
}

// The labels of Core Audio's predefined layouts, by the tag's upper half.
std::vector<std::uint32_t> LabelsOfTag(std::uint32_t layout)
{
    switch (layout)
    {
    case 100: // mono
        return {42};
    case 101: // stereo
    case 102: // stereo for headphones
        return {1, 2};
    case 103: // matrix stereo
        return {38, 39};
    case 108: // quadraphonic
        return {1, 2, 5, 6};
    case 113: // MPEG 3.0 A
        return {1, 2, 3};
    case 114:
        return {3, 1, 2};
    case 115: // MPEG 4.0 A
        return {1, 2, 3, 9};
    case 116:
        return {3, 1, 2, 9};
    case 117: // MPEG 5.0 A
        return {1, 2, 3, 5, 6};
    case 118:
        return {1, 2, 5, 6, 3};
    case 119:
        return {1, 3, 2, 5, 6};
    case 120:
        return {3, 1, 2, 5, 6};
    case 121: // MPEG 5.1 A
        return {1, 2, 3, 4, 5, 6};
    case 122:
        return {1, 2, 5, 6, 3, 4};
    case 123:
        return {1, 3, 2, 5, 6, 4};
    case 124:
        return {3, 1, 2, 5, 6, 4};
    case 125: // MPEG 6.1 A
        return {1, 2, 3, 4, 5, 6, 9};
    case 126: // MPEG 7.1 A
        return {1, 2, 3, 4, 5, 6, 7, 8};
    case 127:
        return {3, 7, 8, 1, 2, 5, 6, 4};
    case 128:
        return {1, 2, 3, 4, 5, 6, 33, 34};
    default:
        return {};
    }
}

} // namespace

ELayoutChunk ReadCoreAudioLayout(SoundBytes bytes, int channels, std::vector<ESpeaker> &speakers)
{
    const unsigned char *data = nullptr;
    std::size_t size = 0;
    if (!FindLayoutChunk(bytes, data, size))
        return ELayoutChunk::Missing;
    // The first 12 bytes are read as three words: the tag, the mask used when the tag asks for
    // one, and the description count.
    if (size < 12)
        return ELayoutChunk::Unusable;
    const std::uint32_t tag = Big32(data);
    std::vector<std::uint32_t> labels;
    if (tag == 0)
    {
        // One description of 20 bytes per channel: its label first.
        const std::uint32_t count = Big32(data + 8);
        // Each channel needs a full description: with 2 channels, size must be at least 12 + 40 =
        // 52.
        if (count != std::uint32_t(channels) || (size - 12) / 20 < count)
            return ELayoutChunk::Unusable;
        for (std::uint32_t i = 0; i < count; ++i)
            labels.push_back(Big32(data + 12 + 20 * i));
    }
    else if (tag == (1u << 16))
    {
        // This tag takes the placement from the mask in the second word; an empty result is
        // unusable, and speakers is then left empty.
        speakers = SpeakersOfWaveMask(Big32(data + 4), channels);
        return speakers.empty() ? ELayoutChunk::Unusable : ELayoutChunk::Usable;
    }
    else
    {
        // A predefined tag holds its layout in the upper 16 bits and its channel count in the
        // lower: (121 << 16) | 6 gives six labels, accepted only for a six-channel file.
        labels = LabelsOfTag(tag >> 16);
        if (labels.size() != (tag & 0xFFFF) || labels.size() != std::size_t(channels))
            return ELayoutChunk::Unusable;
    }
    // The same label twice, a label with no place here, or a mono label in a file of more than one
    // channel makes the whole layout unusable.
    std::set<std::uint32_t> seen;
    std::vector<ESpeaker> placed;
    for (std::uint32_t label : labels)
    {
        ESpeaker speaker = FromLabel(label);
        if (speaker == ESpeaker::Unknown || !seen.insert(label).second || (speaker == ESpeaker::Mono && channels != 1))
            return ELayoutChunk::Unusable;
        placed.push_back(speaker);
    }
    // speakers changes only once every label is placed, so these failures leave it as it was.
    speakers = placed;
    return ELayoutChunk::Usable;
}

} // namespace sound
} // namespace morv
