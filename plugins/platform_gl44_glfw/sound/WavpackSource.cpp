// WavPack through libwavpack, reading from memory. Lossless and hybrid files
// play (a hybrid's correction file is not there, so it plays lossy); DSD
// plays as PCM at an eighth of its rate.

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SoundSource.h"

namespace morv
{
namespace sound
{
namespace
{

// Frames at the end of the header's count that are decoded to check it.
constexpr std::int64_t kCheckedTail = 16384;
// Frames unpacked per call, which sizes integers_ and scratch_.
constexpr std::size_t kChunkFrames = 4096;

// Reads WavPack from memory through s_reader_'s callbacks, which move offset_ within bytes_. The
// context can be thrown away and reopened at any time, which Seek does after a failed seek.
class WavpackSource : public SoundSource
{
public:
    explicit WavpackSource(SoundBytes bytes) : bytes_(bytes) {}

    ~WavpackSource() override
    {
        if (context_)
            WavpackCloseFile(context_);
    }

    WavpackSource(const WavpackSource &) = delete;
    WavpackSource &operator=(const WavpackSource &) = delete;

    // Must run once before any other call: reads the format, picks the channel places, then
    // measures the length by decoding and leaves the source at frame 0.
    bool Open(std::string &error)
    {
        if (!OpenContext(error))
            return false;
        channels_ = WavpackGetNumChannels(context_);
        rate_ = int(WavpackGetSampleRate(context_));
        if (channels_ < 1 || rate_ < 1)
        {
            error = "unusable WavPack format (" + std::to_string(channels_) + " channels at " + std::to_string(rate_) +
                    " Hz)";
            return false;
        }
        floating_ = (WavpackGetMode(context_) & MODE_FLOAT) != 0;
        // Integer samples are scaled to full scale: 2 bytes give 1 / 32768; the shift is capped at
        // 31 so 4-byte samples never shift by 32.
        scale_ = 1.0f / float(1u << std::min(31, WavpackGetBytesPerSample(context_) * 8 - 1));
        speakers_ = SpeakersOfWaveMask(unsigned(WavpackGetChannelMask(context_)), channels_);
        // An unusable mask falls back to the WAVE order, with a notice only when more than two
        // channels had to be guessed.
        if (speakers_.empty())
        {
            speakers_ = StandardSpeakers(channels_, false);
            if (channels_ > 2)
                notice_ = "the file's channel mask does not place its " + std::to_string(channels_) +
                          " channels; they play as " + DescribeSpeakers(speakers_);
        }
        integers_.resize(kChunkFrames * std::size_t(channels_));
        scratch_.resize(kChunkFrames * std::size_t(channels_));

        const std::int64_t claimed = WavpackGetNumSamples64(context_);
        // Both lambdas move the read position and use scratch_, so Open ends with Seek(0).
        auto countFrom = [this](std::int64_t frame) -> std::int64_t {
            if (!Seek(frame))
                return -1;
            std::int64_t counted = 0;
            while (std::size_t got = Read(scratch_.data(), kChunkFrames))
                counted += std::int64_t(got);
            return counted;
        };
        auto decodesAt = [this](std::int64_t frame) { return Seek(frame) && Read(scratch_.data(), 1) > 0; };
        // A header without a count is measured by decoding everything from frame 0.
        frames_ = claimed > 0 ? MeasureDecodableFrames(claimed, kCheckedTail, countFrom, decodesAt)
                              : std::max<std::int64_t>(0, countFrom(0));
        if (frames_ == 0)
        {
            error = "no WavPack sound that decodes";
            return false;
        }
        return Seek(0);
    }

    int Rate() const override { return rate_; }
    const std::vector<ESpeaker> &Speakers() const override { return speakers_; }
    std::int64_t Frames() const override { return frames_; }
    std::string Notice() const override { return notice_; }

    // A failed seek leaves the context unusable; a new one is not.
    bool Seek(std::int64_t frame) override
    {
        if (context_ && WavpackSeekSample64(context_, frame))
            return true;
        std::string error;
        // After a reopen the context is already at frame 0.
        return OpenContext(error) && (frame == 0 || WavpackSeekSample64(context_, frame));
    }

    std::size_t Read(float *frames, std::size_t count) override
    {
        if (!context_)
            return 0;
        std::size_t done = 0;
        const std::size_t channels = std::size_t(channels_);
        while (done < count)
        {
            const std::size_t want = std::min(count - done, kChunkFrames);
            // Values come as 32-bit integers, interleaved; up to kChunkFrames frames fit in
            // integers_.
            const std::size_t got = WavpackUnpackSamples(context_, integers_.data(), std::uint32_t(want));
            if (got == 0)
                break;
            float *out = frames + done * channels;
            if (floating_)
                std::memcpy(out, integers_.data(), got * channels * sizeof(float));
            else
                for (std::size_t i = 0; i < got * channels; ++i)
                    out[i] = float(integers_[i]) * scale_;
            done += got;
        }
        return done;
    }

private:
    bool OpenContext(std::string &error)
    {
        if (context_)
            WavpackCloseFile(context_);
        // A new context reads the bytes from the start.
        offset_ = 0;
        char message[80] = {};
        context_ = WavpackOpenFileInputEx64(&s_reader_, this, nullptr, message, OPEN_NORMALIZE | OPEN_DSD_AS_PCM, 0);
        if (!context_)
            error = std::string("WavPack: ") + message;
        return context_ != nullptr;
    }

    static WavpackSource *Of(void *id) { return static_cast<WavpackSource *>(id); }

    static std::int32_t ReadBytes(void *id, void *data, std::int32_t count)
    {
        WavpackSource *source = Of(id);
        std::int64_t left = std::int64_t(source->bytes_.size) - source->offset_;
        // Gives what remains when fewer than count bytes are left, 0 at the end.
        std::int32_t bytes = std::int32_t(std::max<std::int64_t>(0, std::min<std::int64_t>(count, left)));
        if (bytes > 0)
            std::memcpy(data, source->bytes_.data + source->offset_, std::size_t(bytes));
        source->offset_ += bytes;
        return bytes;
    }

    static int SetPosition(void *id, std::int64_t position)
    {
        WavpackSource *source = Of(id);
        // Positions from 0 up to the size, the end included, are accepted; others return -1 and
        // leave offset_ as it was.
        if (position < 0 || position > std::int64_t(source->bytes_.size))
            return -1;
        source->offset_ = position;
        return 0;
    }

    static int MovePosition(void *id, std::int64_t delta, int mode)
    {
        WavpackSource *source = Of(id);
        // Any mode other than SEEK_SET and SEEK_CUR counts from the end.
        std::int64_t base = mode == SEEK_SET   ? 0
                            : mode == SEEK_CUR ? source->offset_
                                               : std::int64_t(source->bytes_.size);
        return SetPosition(id, base + delta);
    }

    static int PushBack(void *id, int c)
    {
        WavpackSource *source = Of(id);
        // Steps back one byte without storing c: the next read gives the byte already in memory
        // there.
        if (source->offset_ == 0)
            return EOF;
        --source->offset_;
        return c;
    }

    // The data is read-only; nothing is written.
    static std::int32_t WriteBytes(void *, void *, std::int32_t) { return 0; }
    static std::int64_t Position(void *id) { return Of(id)->offset_; }
    static std::int64_t Length(void *id) { return std::int64_t(Of(id)->bytes_.size); }
    static int CanSeek(void *) { return 1; }
    static int Truncate(void *) { return -1; }
    static int Close(void *) { return 0; }

    static WavpackStreamReader64 s_reader_;

    SoundBytes bytes_;
    std::int64_t offset_ = 0;
    WavpackContext *context_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    bool floating_ = false;
    float scale_ = 1.0f;
    std::int64_t frames_ = 0;
    std::vector<ESpeaker> speakers_;
    std::string notice_;
    std::vector<std::int32_t> integers_;
    std::vector<float> scratch_;
};

// One table for all sources; each callback finds its source through the id that OpenContext passes
// as this.
WavpackStreamReader64 WavpackSource::s_reader_ = {
    &WavpackSource::ReadBytes,    &WavpackSource::WriteBytes, &WavpackSource::Position, &WavpackSource::SetPosition,
    &WavpackSource::MovePosition, &WavpackSource::PushBack,   &WavpackSource::Length,   &WavpackSource::CanSeek,
    &WavpackSource::Truncate,     &WavpackSource::Close};

} // namespace

// Null when Open fails, with its reason in error.
std::unique_ptr<SoundSource> OpenWavpackSource(SoundBytes bytes, std::string &error)
{
    auto source = std::make_unique<WavpackSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}

} // namespace sound
} // namespace morv
