// Sound files through libsndfile, reading from memory.

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "CoreAudioLayout.h"
#include "SoundSource.h"

namespace morv
{
namespace sound
{
namespace
{

// Frames at the end of the header's count that are decoded to check it.
constexpr std::int64_t kCheckedTail = 16384;

// Maps a libsndfile channel-map position to a speaker. Several positions share one speaker
// (left-of-centre and top-front-left both give FrontLeft), and any position not listed gives
// Unknown, which makes UsableChannelMap reject the whole map.
ESpeaker FromChannelMap(int position)
{
    switch (position)
    {
    case SF_CHANNEL_MAP_MONO:
        return ESpeaker::Mono;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
        return ESpeaker::FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
        return ESpeaker::FrontRight;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_CENTER:
        return ESpeaker::FrontCenter;
    case SF_CHANNEL_MAP_LFE:
        return ESpeaker::LowFrequency;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT:
        return ESpeaker::BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT:
        return ESpeaker::BackRight;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER:
        return ESpeaker::BackCenter;
    case SF_CHANNEL_MAP_SIDE_LEFT:
        return ESpeaker::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT:
        return ESpeaker::SideRight;
    default:
        return ESpeaker::Unknown;
    }
}

// A map is trusted only when every channel has a known place and none is
// named twice: writers leave maps with invalid or uninitialised entries.
bool UsableChannelMap(const std::vector<int> &map)
{
    // Holds raw position values, so a repeat is found by position, not by the speaker it maps to.
    std::set<int> seen;
    for (int position : map)
    {
        if (FromChannelMap(position) == ESpeaker::Unknown || !seen.insert(position).second)
            return false;
        // Mono is accepted only as the sole channel: a two-channel map of Mono and Left is
        // rejected.
        if (position == SF_CHANNEL_MAP_MONO && map.size() != 1)
            return false;
    }
    return true;
}

// Reads bytes_ through libsndfile's virtual I/O. The callbacks get this object as their user
// pointer and share offset_ as the read position, so every handle in file_ reads through the same
// offset.
class SndfileSource : public SoundSource
{
public:
    // Reads copy straight from bytes_.data, so those bytes must stay alive as long as the source
    // does.
    explicit SndfileSource(SoundBytes bytes) : bytes_(bytes) {}

    ~SndfileSource() override
    {
        if (file_)
            sf_close(file_);
    }

    bool Open(std::string &error)
    {
        SF_INFO info{};
        if (!OpenFile(info))
        {
            // No handle exists after a failed open, so libsndfile's error for the last failed open
            // is asked for with a null handle.
            error = sf_strerror(nullptr);
            return false;
        }
        // A count of 0 passes here and is treated below as unknown.
        if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        {
            error = "unusable format (" + std::to_string(info.channels) + " channels at " +
                    std::to_string(info.samplerate) + " Hz)";
            return false;
        }
        const int major = info.format & SF_FORMAT_TYPEMASK;
        // MPEG goes to its own decoder, which keeps its messages off standard error.
        if (major == SF_FORMAT_MPEG)
        {
            error = "MPEG audio";
            return false;
        }
        rate_ = info.samplerate;
        channels_ = info.channels;
        // Needs channels_ set and file_ open, because it queries the channel map through file_.
        ChooseSpeakers(major);

        // One chunk of 4096 frames of every channel, the size CountFrom reads at a time.
        scratch_.resize(4096 * std::size_t(channels_));
        // Headers may promise more than the data holds (a file cut short) or
        // nothing at all (a stream written without seeking back).
        const bool unknown = info.frames == 0 || info.frames == SF_COUNT_MAX;
        // With no usable count, every frame is decoded from the start to count them, and a failed
        // seek (-1) becomes 0. Otherwise the header's count is checked with two callbacks: one
        // counts what decodes from a frame on, the other asks whether a single frame decodes at a
        // position.
        frames_ = unknown ? std::max<std::int64_t>(0, CountFrom(0))
                          : MeasureDecodableFrames(
                                info.frames, kCheckedTail, [this](std::int64_t frame) { return CountFrom(frame); },
                                [this](std::int64_t frame) { return Seek(frame) && ReadFile(scratch_.data(), 1) > 0; });
        if (frames_ == 0)
        {
            error = "no sound that decodes";
            return false;
        }
        // Measuring leaves the read position wherever the last decode stopped, so the file is
        // rewound for playback.
        return Seek(0);
    }

    int Rate() const override { return rate_; }
    const std::vector<ESpeaker> &Speakers() const override { return speakers_; }
    std::int64_t Frames() const override { return frames_; }
    std::string Notice() const override { return notice_; }

    // A failed seek leaves some of libsndfile's decoders stuck; a new handle is not.
    bool Seek(std::int64_t frame) override
    {
        if (sf_seek(file_, sf_count_t(frame), SEEK_SET) >= 0)
            return true;
        SF_INFO info{};
        sf_close(file_);
        file_ = nullptr;
        // OpenFile resets offset_ for the new handle. The format is already known, so info is
        // thrown away. If the reopen fails, file_ stays null and Read gives 0.
        return OpenFile(info) && sf_seek(file_, sf_count_t(frame), SEEK_SET) >= 0;
    }

    std::size_t Read(float *frames, std::size_t count) override { return file_ ? ReadFile(frames, count) : 0; }

private:
    bool OpenFile(SF_INFO &info)
    {
        // Static, so one callback table serves every source; each tells itself apart by the user
        // pointer.
        static SF_VIRTUAL_IO io = {&Length, &SeekBytes, &ReadBytes, &Write, &Tell};
        // A new handle starts reading at byte 0, so the shared offset must start there too.
        offset_ = 0;
        file_ = sf_open_virtual(&io, SFM_READ, &info, this);
        return file_ != nullptr;
    }

    std::size_t ReadFile(float *frames, std::size_t count)
    {
        sf_count_t got = sf_readf_float(file_, frames, sf_count_t(count));
        // Errors and the end both become 0, which ends the counting loop.
        return got > 0 ? std::size_t(got) : 0;
    }

    // Gives the frames that decode from frame to the end, or -1 only when the seek fails.
    std::int64_t CountFrom(std::int64_t frame)
    {
        if (!Seek(frame))
            return -1;
        std::int64_t counted = 0;
        while (std::size_t got = ReadFile(scratch_.data(), 4096))
            counted += std::int64_t(got);
        return counted;
    }

    void ChooseSpeakers(int major)
    {
        // Zeroed first; libsndfile fills in one int per channel when the file has a map.
        std::vector<int> map(std::size_t(channels_), 0);
        bool hasMap = false;
        bool usable = false;
        // For AIFF and CAF the layout chunk is parsed from the raw bytes, and ReadCoreAudioLayout
        // fills speakers_ itself when the chunk is usable.
        if (major == SF_FORMAT_AIFF || major == SF_FORMAT_CAF)
        {
            const ELayoutChunk chunk = ReadCoreAudioLayout(bytes_, channels_, speakers_);
            hasMap = chunk != ELayoutChunk::Missing;
            usable = chunk == ELayoutChunk::Usable;
        }
        else
        {
            // The size is passed in bytes, not in channels.
            hasMap = sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE;
            usable = hasMap && UsableChannelMap(map);
            if (usable)
                for (int position : map)
                    speakers_.push_back(FromChannelMap(position));
        }
        if (usable)
            return;
        // Replaces anything already put in speakers_. A notice follows for a rejected map, but for
        // a missing map only above two channels and only outside FLAC.
        speakers_ = StandardSpeakers(channels_, false);
        // FLAC fixes its channel order; the others only follow the WAVE order by custom.
        if (hasMap)
            notice_ = "the file's channel map does not place each channel once; its " + std::to_string(channels_) +
                      " channels play as " + DescribeSpeakers(speakers_);
        else if (channels_ > 2 && major != SF_FORMAT_FLAC)
            notice_ = "the file does not say where its " + std::to_string(channels_) +
                      " channels belong; they play as " + DescribeSpeakers(speakers_);
    }

    static sf_count_t Length(void *user) { return sf_count_t(static_cast<SndfileSource *>(user)->bytes_.size); }

    static sf_count_t SeekBytes(sf_count_t offset, int whence, void *user)
    {
        SndfileSource *source = static_cast<SndfileSource *>(user);
        std::int64_t size = std::int64_t(source->bytes_.size);
        // SEEK_SET counts from 0, SEEK_CUR from offset_, and anything else from the end: with 1000
        // bytes, offset -10 from the end gives 990.
        std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->offset_ : size;
        std::int64_t target = base + offset;
        // The end itself (target == size) is a valid position; anything beyond it, or before 0,
        // fails without moving.
        if (target < 0 || target > size)
            return -1;
        source->offset_ = target;
        return target;
    }

    static sf_count_t ReadBytes(void *buffer, sf_count_t count, void *user)
    {
        SndfileSource *source = static_cast<SndfileSource *>(user);
        std::int64_t left = std::int64_t(source->bytes_.size) - source->offset_;
        // Clamped to the bytes left, so at the end it reads 0, which libsndfile takes as the end
        // of the file.
        sf_count_t bytes = std::max<sf_count_t>(0, std::min<sf_count_t>(count, left));
        if (bytes > 0)
            std::memcpy(buffer, source->bytes_.data + source->offset_, std::size_t(bytes));
        source->offset_ += bytes;
        return bytes;
    }

    // Files are only opened for reading, so writing never succeeds.
    static sf_count_t Write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t Tell(void *user) { return static_cast<SndfileSource *>(user)->offset_; }

    SoundBytes bytes_;
    std::int64_t offset_ = 0;
    SNDFILE *file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
    std::vector<ESpeaker> speakers_;
    std::string notice_;
    std::vector<float> scratch_;
};

} // namespace

// Null on failure, with the reason left in error.
std::unique_ptr<SoundSource> OpenSndfileSource(SoundBytes bytes, std::string &error)
{
    auto source = std::make_unique<SndfileSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}

} // namespace sound
} // namespace morv
