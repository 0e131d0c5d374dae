// MP3 through libmpg123, reading from memory, with its messages turned off
// (a damaged frame is no news for standard error).

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "SoundSource.h"

namespace morv
{
namespace sound
{
namespace
{

// Frames at the end of the scanned count that are decoded to check it.
constexpr std::int64_t kCheckedTail = 16384;

class MpegSource : public SoundSource
{
public:
    // bytes_ is read through offset_, which starts at the first byte and is moved only by
    // ReadBytes and SeekBytes as libmpg123 calls them.
    explicit MpegSource(SoundBytes bytes) : bytes_(bytes) {}

    // handle_ stays null when mpg123_new failed, so a source whose Open failed early is destroyed
    // without touching libmpg123.
    ~MpegSource() override
    {
        if (handle_)
        {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool Open(std::string &error)
    {
        static std::once_flag s_initialized_;
        // call_once runs mpg123_init a single time for the process, even when sources are opened
        // on several threads, and before the first handle is made.
        std::call_once(s_initialized_, [] { mpg123_init(); });
        int result = MPG123_OK;
        handle_ = mpg123_new(nullptr, &result);
        if (!handle_)
        {
            error = mpg123_plain_strerror(result);
            return false;
        }
        // Forcing float output lets Read copy 32-bit samples straight into the caller's buffer;
        // gapless mode drops the encoder's delay and padding when the stream records them.
        mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT | MPG123_GAPLESS, 0.0);
        // The reader must be set before opening: both callbacks get back the pointer passed to
        // mpg123_open_handle, here this.
        mpg123_replace_reader_handle(handle_, &MpegSource::ReadBytes, &MpegSource::SeekBytes, nullptr);
        if (mpg123_open_handle(handle_, this) != MPG123_OK)
        {
            error = mpg123_strerror(handle_);
            return false;
        }
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // Only mono and stereo are taken, matching the two speaker layouts built below.
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
            channels > 2)
        {
            error = "no MPEG audio frames";
            return false;
        }
        // One format for the whole file, whatever later frames say.
        mpg123_format_none(handle_);
        // Pinning rate, channels and float output keeps frameBytes in Read true for every frame; a
        // later MPG123_NEW_FORMAT then changes nothing.
        mpg123_format(handle_, rate, channels, MPG123_ENC_FLOAT_32);
        rate_ = int(rate);
        speakers_ = channels == 1 ? std::vector<ESpeaker>{ESpeaker::Mono}
                                  : std::vector<ESpeaker>{ESpeaker::FrontLeft, ESpeaker::FrontRight};

        // The header's frame count is an estimate: a scan of every frame counts
        // them, and decoding the last of them checks the count.
        std::vector<float> scratch(4096 * std::size_t(channels));
        // Frames that decode from frame to the end, or -1 when the seek fails; countFrom(0) is a
        // full decode of the file.
        auto countFrom = [&](std::int64_t frame) -> std::int64_t {
            if (!Seek(frame))
                return -1;
            std::int64_t counted = 0;
            while (std::size_t got = Read(scratch.data(), 4096))
                counted += std::int64_t(got);
            return counted;
        };
        auto decodesAt = [&](std::int64_t frame) { return Seek(frame) && Read(scratch.data(), 1) > 0; };
        // A failed scan gives MPG123_ERR, which is negative, so the length falls back to counting
        // by decoding from the start.
        off_t scanned = mpg123_scan(handle_) == MPG123_OK ? mpg123_length(handle_) : off_t(MPG123_ERR);
        frames_ = scanned > 0 ? MeasureDecodableFrames(std::int64_t(scanned), kCheckedTail, countFrom, decodesAt)
                              : std::max<std::int64_t>(0, countFrom(0));
        if (frames_ == 0)
        {
            error = "no MPEG audio frames that decode";
            return false;
        }
        // The counting above moved the position; Open leaves it at frame 0.
        return Seek(0);
    }

    int Rate() const override { return rate_; }
    const std::vector<ESpeaker> &Speakers() const override { return speakers_; }
    std::int64_t Frames() const override { return frames_; }

    bool Seek(std::int64_t frame) override { return mpg123_seek(handle_, off_t(frame), SEEK_SET) >= 0; }

    std::size_t Read(float *frames, std::size_t count) override
    {
        const std::size_t frameBytes = speakers_.size() * sizeof(float);
        std::size_t done = 0;
        while (done < count)
        {
            std::size_t bytes = 0;
            // The length is in bytes: with stereo, frameBytes is 8, so 4096 frames ask for 32768
            // bytes.
            int result = mpg123_read(handle_, reinterpret_cast<unsigned char *>(frames + done * speakers_.size()),
                                     (count - done) * frameBytes, &bytes);
            done += bytes / frameBytes;
            if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && bytes > 0))
                continue;
            // The end, or a damage it cannot get past: what decoded is the sound.
            if (result != MPG123_OK || bytes == 0)
                break;
        }
        return done;
    }

private:
    // Copies at most what remains after offset_; at the end it returns 0, which libmpg123 takes as
    // the end of the stream.
    static mpg123_ssize_t ReadBytes(void *user, void *buffer, size_t count)
    {
        MpegSource *source = static_cast<MpegSource *>(user);
        std::size_t left = source->bytes_.size - source->offset_;
        std::size_t bytes = std::min(count, left);
        if (bytes > 0)
            std::memcpy(buffer, source->bytes_.data + source->offset_, bytes);
        source->offset_ += bytes;
        return mpg123_ssize_t(bytes);
    }

    static off_t SeekBytes(void *user, off_t offset, int whence)
    {
        MpegSource *source = static_cast<MpegSource *>(user);
        // Any whence other than SEEK_SET or SEEK_CUR is measured from the end of the bytes.
        off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off_t(source->offset_) : off_t(source->bytes_.size);
        off_t target = base + offset;
        // A target outside 0..size fails with -1 and leaves offset_ where it was.
        if (target < 0 || target > off_t(source->bytes_.size))
            return -1;
        source->offset_ = std::size_t(target);
        return target;
    }

    SoundBytes bytes_;
    std::size_t offset_ = 0;
    mpg123_handle *handle_ = nullptr;
    int rate_ = 0;
    std::vector<ESpeaker> speakers_;
    std::int64_t frames_ = 0;
};

} // namespace

// Null with error set when Open fails.
std::unique_ptr<SoundSource> OpenMpegSource(SoundBytes bytes, std::string &error)
{
    auto source = std::make_unique<MpegSource>(bytes);
    if (!source->Open(error))
        return nullptr;
    return source;
}

} // namespace sound
} // namespace morv
