// Sound files through libsndfile, reading from memory.

#include <sndfile.h>

#include <algorithm>
#include <cstring>

#include "SoundSource.h"

namespace morv
{
namespace sound
{
namespace
{

// The order a file's channels come in when the file does not say: WAV, FLAC
// and most others follow the WAVE order, Vorbis and Opus their own.
std::vector<ESpeaker> DefaultSpeakers(int channels, bool vorbisOrder)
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
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::BackLeft, S::BackRight,
                                            S::LowFrequency}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency, S::BackLeft,
                                            S::BackRight};
    case 7:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft, S::SideRight,
                                            S::BackCenter, S::LowFrequency}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency,
                                            S::BackCenter, S::SideLeft, S::SideRight};
    case 8:
        return vorbisOrder ? std::vector<S>{S::FrontLeft, S::FrontCenter, S::FrontRight, S::SideLeft, S::SideRight,
                                            S::BackLeft, S::BackRight, S::LowFrequency}
                           : std::vector<S>{S::FrontLeft, S::FrontRight, S::FrontCenter, S::LowFrequency,
                                            S::BackLeft, S::BackRight, S::SideLeft, S::SideRight};
    default:
    {
        // Beyond 7.1 there is no common layout: the first two are the front pair.
        std::vector<S> speakers(std::size_t(channels), S::Unknown);
        speakers[0] = S::FrontLeft;
        speakers[1] = S::FrontRight;
        return speakers;
    }
    }
}

ESpeaker FromChannelMap(int position)
{
    switch (position)
    {
    case SF_CHANNEL_MAP_MONO:
        return ESpeaker::Mono;
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
        return ESpeaker::FrontLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
        return ESpeaker::FrontRight;
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
        return ESpeaker::FrontCenter;
    case SF_CHANNEL_MAP_LFE:
        return ESpeaker::LowFrequency;
    case SF_CHANNEL_MAP_REAR_LEFT:
        return ESpeaker::BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
        return ESpeaker::BackRight;
    case SF_CHANNEL_MAP_REAR_CENTER:
        return ESpeaker::BackCenter;
    case SF_CHANNEL_MAP_SIDE_LEFT:
        return ESpeaker::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT:
        return ESpeaker::SideRight;
    default:
        return ESpeaker::Unknown;
    }
}

class SndfileSource : public SoundSource
{
public:
    explicit SndfileSource(const std::vector<unsigned char> &bytes) : bytes_(bytes) {}

    ~SndfileSource() override
    {
        if (file_)
            sf_close(file_);
    }

    bool Open(std::string &error)
    {
        static SF_VIRTUAL_IO io = {&Length, &SeekBytes, &ReadBytes, &Write, &Tell};
        SF_INFO info{};
        file_ = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!file_)
        {
            error = sf_strerror(nullptr);
            return false;
        }
        if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
        {
            error = "unusable format (" + std::to_string(info.channels) + " channels at " +
                    std::to_string(info.samplerate) + " Hz)";
            return false;
        }
        rate_ = info.samplerate;
        frames_ = info.frames;
        std::vector<int> map(std::size_t(info.channels), 0);
        if (sf_command(file_, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int))) == SF_TRUE)
        {
            for (int position : map)
                speakers_.push_back(FromChannelMap(position));
        }
        else
        {
            const int major = info.format & SF_FORMAT_TYPEMASK;
            const int minor = info.format & SF_FORMAT_SUBMASK;
            const bool vorbisOrder = major == SF_FORMAT_OGG && (minor == SF_FORMAT_VORBIS || minor == SF_FORMAT_OPUS);
            speakers_ = DefaultSpeakers(info.channels, vorbisOrder);
        }
        return true;
    }

    int Rate() const override { return rate_; }
    const std::vector<ESpeaker> &Speakers() const override { return speakers_; }
    std::int64_t Frames() const override { return frames_; }
    bool Seek(std::int64_t frame) override { return sf_seek(file_, sf_count_t(frame), SEEK_SET) >= 0; }

    std::size_t Read(float *frames, std::size_t count) override
    {
        sf_count_t got = sf_readf_float(file_, frames, sf_count_t(count));
        return got > 0 ? std::size_t(got) : 0;
    }

private:
    static sf_count_t Length(void *user) { return sf_count_t(static_cast<SndfileSource *>(user)->bytes_.size()); }

    static sf_count_t SeekBytes(sf_count_t offset, int whence, void *user)
    {
        SndfileSource *source = static_cast<SndfileSource *>(user);
        std::int64_t size = std::int64_t(source->bytes_.size());
        std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? source->offset_ : size;
        std::int64_t target = base + offset;
        if (target < 0 || target > size)
            return -1;
        source->offset_ = target;
        return target;
    }

    static sf_count_t ReadBytes(void *buffer, sf_count_t count, void *user)
    {
        SndfileSource *source = static_cast<SndfileSource *>(user);
        std::int64_t left = std::int64_t(source->bytes_.size()) - source->offset_;
        sf_count_t bytes = std::max<sf_count_t>(0, std::min<sf_count_t>(count, left));
        if (bytes > 0)
            std::memcpy(buffer, source->bytes_.data() + source->offset_, std::size_t(bytes));
        source->offset_ += bytes;
        return bytes;
    }

    static sf_count_t Write(const void *, sf_count_t, void *) { return 0; }
    static sf_count_t Tell(void *user) { return static_cast<SndfileSource *>(user)->offset_; }

    const std::vector<unsigned char> &bytes_;
    std::int64_t offset_ = 0;
    SNDFILE *file_ = nullptr;
    int rate_ = 0;
    std::int64_t frames_ = 0;
    std::vector<ESpeaker> speakers_;
};

} // namespace

std::unique_ptr<SoundSource> OpenSndfileSource(const std::vector<unsigned char> &bytes, std::string &error)
{
    auto source = std::make_unique<SndfileSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}

} // namespace sound
} // namespace morv
