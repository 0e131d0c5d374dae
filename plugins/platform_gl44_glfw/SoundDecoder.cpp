/*
 * Decodes sound files held in memory with libsndfile and resamples them to the output rate. Open
 * gives libsndfile the SoundDecoderIo callbacks, which read the decoder's own byte vector at
 * offset_, and records rate, channel count and length. Read takes source frames through
 * NextSourceFrame, which refills decoded_ one block of kDecodeFrames at a time. At equal rates
 * those frames are copied straight; otherwise Read blends previous_ and next_ while phase_
 * advances by step_. Seek clears the buffer and the interpolation state, so decoding restarts at
 * the new frame.
 */
#include "SoundDecoder.h"

#include <algorithm>
#include <cstring>

#include <sndfile.h>

namespace morv
{
namespace gl44
{
namespace
{

// Frames decoded per sf_readf_float call; decoded_ holds this many frames of interleaved channels.
constexpr std::size_t kDecodeFrames = 1024;

} // namespace

// The virtual I/O callbacks get the decoder itself and reach its bytes and read offset.
struct SoundDecoderIo
{
    static sf_count_t Length(void *user) { return sf_count_t(static_cast<SoundDecoder *>(user)->bytes_.size()); }

    static sf_count_t Seek(sf_count_t offset, int whence, void *user)
    {
        SoundDecoder *decoder = static_cast<SoundDecoder *>(user);
        // whence takes the C stdio constants; SEEK_END counts from the end of bytes_.
        std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? decoder->offset_ : std::int64_t(decoder->bytes_.size());
        std::int64_t target = base + offset;
        // A target outside the bytes fails with -1 and leaves offset_ unchanged; seeking exactly
        // to the end is allowed.
        if (target < 0 || target > std::int64_t(decoder->bytes_.size()))
            return -1;
        decoder->offset_ = target;
        return target;
    }

    static sf_count_t Read(void *buffer, sf_count_t count, void *user)
    {
        SoundDecoder *decoder = static_cast<SoundDecoder *>(user);
        std::int64_t left = std::int64_t(decoder->bytes_.size()) - decoder->offset_;
        // Clamped to the bytes left, so a read at or past the end copies nothing and returns 0.
        sf_count_t bytes = std::max<sf_count_t>(0, std::min<sf_count_t>(count, left));
        if (bytes > 0)
            std::memcpy(buffer, decoder->bytes_.data() + decoder->offset_, size_t(bytes));
        decoder->offset_ += bytes;
        return bytes;
    }

    // The file is opened for reading only, so writes take nothing.
    static sf_count_t Write(const void *, sf_count_t, void *) { return 0; }

    static sf_count_t Tell(void *user) { return static_cast<SoundDecoder *>(user)->offset_; }
};

SoundDecoder::SoundDecoder(std::vector<unsigned char> bytes, int outputRate)
    : bytes_(std::move(bytes)), outputRate_(outputRate)
{
}

SoundDecoder::~SoundDecoder()
{
    if (file_)
        sf_close(file_);
}

bool SoundDecoder::Open(std::string &error)
{
    // The same table serves every decoder; each decoder passes itself as the user pointer, so the
    // callbacks reach its own bytes.
    static SF_VIRTUAL_IO io = {&SoundDecoderIo::Length, &SoundDecoderIo::Seek, &SoundDecoderIo::Read,
                               &SoundDecoderIo::Write, &SoundDecoderIo::Tell};
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, this);
    if (!file_)
    {
        // No SNDFILE exists after a failed open, so the null handle asks for the reason of that
        // last failure.
        error = sf_strerror(nullptr);
        return false;
    }
    // A length of zero frames is accepted; such a sound simply reads nothing.
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0)
    {
        error = "unusable format (" + std::to_string(info.channels) + " channels at " + std::to_string(info.samplerate) + " Hz)";
        return false;
    }
    sourceRate_ = info.samplerate;
    channels_ = info.channels;
    sourceFrames_ = info.frames;
    // For example, a stereo file gets 1024 * 2 = 2048 floats.
    decoded_.resize(kDecodeFrames * std::size_t(channels_));
    // For example, a 22050 Hz file played at 44100 Hz gives a step of 0.5, so each source frame
    // spans two output frames.
    step_ = double(sourceRate_) / outputRate_;
    return true;
}

bool SoundDecoder::Seek(std::int64_t sourceFrame)
{
    // Dropping buffered frames and unsetting primed_ makes the next Read start afresh from the new
    // position instead of blending with frames from before the seek.
    decodedFrames_ = decodedNext_ = 0;
    phase_ = 0.0;
    primed_ = false;
    return sf_seek(file_, sf_count_t(sourceFrame), SEEK_SET) >= 0;
}

bool SoundDecoder::Refill()
{
    sf_count_t got = sf_readf_float(file_, decoded_.data(), sf_count_t(kDecodeFrames));
    // A negative count from libsndfile is treated as the end of the data.
    decodedFrames_ = got > 0 ? std::size_t(got) : 0;
    decodedNext_ = 0;
    return decodedFrames_ > 0;
}

bool SoundDecoder::NextSourceFrame()
{
    // A new block is decoded only once every buffered frame has been used.
    if (decodedNext_ == decodedFrames_ && !Refill())
        return false;
    const float *frame = decoded_.data() + decodedNext_ * std::size_t(channels_);
    ++decodedNext_;
    // Mono plays on both sides; of more channels the first two play.
    next_[0] = frame[0];
    next_[1] = channels_ > 1 ? frame[1] : frame[0];
    return true;
}

std::size_t SoundDecoder::Read(float *stereo, std::size_t count)
{
    if (!file_)
        return 0;
    std::size_t done = 0;
    // At equal rates no interpolation is needed, and frames are copied as they come.
    if (sourceRate_ == outputRate_)
    {
        for (; done < count; ++done)
        {
            if (!NextSourceFrame())
                break;
            stereo[done * 2] = next_[0];
            stereo[done * 2 + 1] = next_[1];
        }
        return done;
    }
    // The first read at a different rate loads two frames; a sound of a single frame pairs it with
    // silence.
    if (!primed_)
    {
        if (!NextSourceFrame())
            return 0;
        previous_[0] = next_[0];
        previous_[1] = next_[1];
        if (!NextSourceFrame())
            next_[0] = next_[1] = 0.0f;
        primed_ = true;
    }
    for (; done < count; ++done)
    {
        // Moves ahead one source frame for each whole unit of phase. For example, at step 2 (88200
        // Hz into 44100 Hz) every output frame advances two source frames.
        while (phase_ >= 1.0)
        {
            previous_[0] = next_[0];
            previous_[1] = next_[1];
            // At the source's end this returns the frames written so far; phase_ keeps its value.
            if (!NextSourceFrame())
                return done;
            phase_ -= 1.0;
        }
        float t = float(phase_);
        // Linear blend: at t = 0.25, the output is previous + 0.25 * (next - previous) on each
        // side.
        stereo[done * 2] = previous_[0] + (next_[0] - previous_[0]) * t;
        stereo[done * 2 + 1] = previous_[1] + (next_[1] - previous_[1]) * t;
        phase_ += step_;
    }
    return done;
}

} // namespace gl44
} // namespace morv
