// What every source shares: the standard channel layouts and the measured length.

#include "SoundSource.h"

#include <algorithm>
#include <bitset>

namespace morv
{
namespace sound
{

// Layouts for 1 to 8 channels, the same speakers in a different order per family; other counts
// take the default case.
std::vector<ESpeaker> StandardSpeakers(int channels, bool vorbisOrder)
{
    using S = ESpeaker;
    switch (channels)
    {
    case 1:
        return {S::Mono};
    case 2:
        return {S::FrontLeft, S::FrontRight};
    case 3:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter};
    case 4:
        return {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight};
    case 5:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::BackLeft, S::BackRight}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::BackLeft, S::BackRight};
    case 6:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight,
                                            S::BackLeft,  S::BackRight,   S::LowFrequency}
                           : std::vector<S>{S::FrontLeft,    S::FrontRight, S::FrontCenter,
                                            S::LowFrequency, S::BackLeft,   S::BackRight};
    case 7:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight,  S::SideLeft,
                                            S::SideRight, S::BackCenter,  S::LowFrequency}
                           : std::vector<S>{S::FrontLeft,  S::FrontRight, S::FrontCenter, S::LowFrequency,
                                            S::BackCenter, S::SideLeft,   S::SideRight};
    case 8:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft,
                                            S::SideRight, S::BackLeft,    S::BackRight,  S::LowFrequency}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency,
                                            S::BackLeft,  S::BackRight,  S::SideLeft,    S::SideRight};
    default:
    {
        // A negative count gives an empty list; from 3 channels on, all but the first two are
        // Unknown, which StereoDownmix leaves silent.
        std::vector<S> speakers(std::size_t(std::max(channels, 0)), S::Unknown);
        if (channels > 0)
            speakers[0] = S::FrontLeft;
        if (channels > 1)
            speakers[1] = S::FrontRight;
        return speakers;
    }
    }
}

// Reads only the low 18 bits; some share a place in kBits, so a mask can list the same speaker
// twice.
std::vector<ESpeaker> SpeakersOfWaveMask(unsigned mask, int channels)
{
    using S = ESpeaker;
    static const S kBits[] = {S::FrontLeft, S::FrontRight,  S::FrontCenter, S::LowFrequency, S::BackLeft,
                              S::BackRight, S::FrontLeft,   S::FrontRight,  S::BackCenter,   S::SideLeft,
                              S::SideRight, S::FrontCenter, S::FrontLeft,   S::FrontCenter,  S::FrontRight,
                              S::BackLeft,  S::BackCenter,  S::BackRight};
    constexpr unsigned kKnown = (1u << 18) - 1;
    // Refuses an empty mask, any bit above the 18 known, and a mask whose set bits do not number
    // exactly the channels.
    if (mask == 0 || (mask & ~kKnown) != 0 || std::bitset<32>(mask).count() != std::size_t(channels))
        return {};
    // One channel is Mono whichever bit placed it.
    if (channels == 1)
        return {S::Mono};
    std::vector<S> speakers;
    for (unsigned bit = 0; bit < 18; ++bit)
        if (mask & (1u << bit))
            speakers.push_back(kBits[bit]);
    return speakers;
}

std::string DescribeSpeakers(const std::vector<ESpeaker> &speakers)
{
    // LFE channels count after the dot: six speakers with one LFE read "5.1", two without read
    // "stereo", one reads "mono".
    std::size_t lfe = std::size_t(std::count(speakers.begin(), speakers.end(), ESpeaker::LowFrequency));
    std::string text = speakers.size() == 1 ? "mono"
                       : speakers.size() == 2 && lfe == 0
                           ? "stereo"
                           : std::to_string(speakers.size() - lfe) + "." + std::to_string(lfe);
    text += " (";
    for (std::size_t i = 0; i < speakers.size(); ++i)
    {
        // Indexed by the ESpeaker value, so its order must follow the enum's.
        static const char *const kNames[] = {"mono",      "front left", "front right", "centre",
                                             "LFE",       "back left",  "back right",  "back centre",
                                             "side left", "side right", "unplaced"};
        text += (i ? ", " : "") + std::string(kNames[int(speakers[i])]);
    }
    return text + ")";
}

// Trusts the claim when frames from claimed - tail on decode; otherwise bisects for the last point
// that decodes.
std::int64_t MeasureDecodableFrames(std::int64_t claimed, std::int64_t tail,
                                    const std::function<std::int64_t(std::int64_t)> &countFrom,
                                    const std::function<bool(std::int64_t)> &decodesAt)
{
    const std::int64_t start = std::max<std::int64_t>(0, claimed - tail);
    const std::int64_t counted = countFrom(start);
    // At start 0 the count from the beginning is the answer; -1 there gives 0.
    if (counted > 0 || start == 0)
        return start + std::max<std::int64_t>(counted, 0);
    // The data ends before the claim's last frames: the last frame that
    // decodes lies between 0 and start.
    if (!decodesAt(0))
        return 0;
    std::int64_t low = 0;
    std::int64_t high = start;
    // Keeps decodesAt(low) true and high a point where decoding failed, until they lie within tail
    // frames; low plus what counts from low is then the length. With claimed 100000 and tail
    // 16384, start is 83616 and the search runs over 0 to 83616.
    while (high - low > tail)
    {
        std::int64_t middle = low + (high - low) / 2;
        if (decodesAt(middle))
            low = middle;
        else
            high = middle;
    }
    return low + std::max<std::int64_t>(countFrom(low), 0);
}

} // namespace sound
} // namespace morv
