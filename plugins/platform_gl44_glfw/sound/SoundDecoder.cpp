#include "SoundDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <samplerate.h>

#include "SoundSource.h"
#include "StereoDownmix.h"

namespace morv
{
namespace sound
{
namespace
{

constexpr std::size_t kDecodeFrames = 1024;
// libsamplerate's medium sinc: images and aliases over 120 dB down, at a cost
// far below real time.
constexpr int kResamplerQuality = SRC_SINC_MEDIUM_QUALITY;

bool TagsOnlyId3v1(const std::vector<unsigned char> &bytes)
{
    return bytes.size() == 128 && std::memcmp(bytes.data(), "TAG", 3) == 0;
}

} // namespace

SoundDecoder::SoundDecoder(std::vector<unsigned char> bytes, int outputRate)
    : bytes_(std::move(bytes)), outputRate_(outputRate)
{
}

SoundDecoder::~SoundDecoder()
{
    source_.reset();
    if (resampler_)
        src_delete(resampler_);
}

bool SoundDecoder::Open(std::string &error)
{
    if (TagsOnlyId3v1(bytes_))
    {
        error = "the file holds only tags (ID3v1), no sound";
        return false;
    }
    // libsndfile would hand MP3 to libmpg123 with its messages on.
    source_ = LooksLikeMpeg(bytes_) ? OpenMpegSource(bytes_, error) : OpenSndfileSource(bytes_, error);
    if (!source_)
        return false;
    sourceRate_ = source_->Rate();
    sourceFrames_ = source_->Frames();
    channels_ = source_->Speakers().size();
    StereoDownmix(source_->Speakers(), toLeft_, toRight_);
    decoded_.resize(kDecodeFrames * channels_);
    mixed_.resize(kDecodeFrames * 2);
    if (outputRate_ == kSourceRate)
        outputRate_ = sourceRate_;
    ratio_ = double(outputRate_) / sourceRate_;
    outputFrames_ = sourceRate_ == outputRate_ ? sourceFrames_ : std::llround(double(sourceFrames_) * ratio_);
    if (sourceRate_ != outputRate_)
    {
        int result = 0;
        resampler_ = src_new(kResamplerQuality, 2, &result);
        if (!resampler_)
        {
            error = std::string("no resampler: ") + src_strerror(result);
            return false;
        }
    }
    return true;
}

bool SoundDecoder::Seek(std::int64_t sourceFrame)
{
    mixedFrames_ = mixedNext_ = 0;
    sourceDone_ = false;
    flushed_ = false;
    if (resampler_)
        src_reset(resampler_);
    outputDone_ = sourceRate_ == outputRate_ ? sourceFrame : std::llround(double(sourceFrame) * ratio_);
    return source_->Seek(sourceFrame);
}

bool SoundDecoder::Refill()
{
    mixedFrames_ = mixedNext_ = 0;
    if (sourceDone_)
        return false;
    std::size_t got = source_->Read(decoded_.data(), kDecodeFrames);
    if (got == 0)
    {
        sourceDone_ = true;
        return false;
    }
    const float *in = decoded_.data();
    float *out = mixed_.data();
    if (channels_ == 2 && toLeft_[0] == 1.0f && toLeft_[1] == 0.0f && toRight_[0] == 0.0f && toRight_[1] == 1.0f)
    {
        std::memcpy(out, in, got * 2 * sizeof(float));
    }
    else
    {
        for (std::size_t frame = 0; frame < got; ++frame, in += channels_)
        {
            float left = 0.0f;
            float right = 0.0f;
            for (std::size_t channel = 0; channel < channels_; ++channel)
            {
                left += in[channel] * toLeft_[channel];
                right += in[channel] * toRight_[channel];
            }
            out[frame * 2] = left;
            out[frame * 2 + 1] = right;
        }
    }
    mixedFrames_ = got;
    return true;
}

std::size_t SoundDecoder::Read(float *stereo, std::size_t count)
{
    if (!source_)
        return 0;
    return resampler_ ? ReadResampled(stereo, count) : ReadSameRate(stereo, count);
}

std::size_t SoundDecoder::ReadSameRate(float *stereo, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        if (mixedNext_ == mixedFrames_ && !Refill())
            break;
        std::size_t take = std::min(count - done, mixedFrames_ - mixedNext_);
        std::memcpy(stereo + done * 2, mixed_.data() + mixedNext_ * 2, take * 2 * sizeof(float));
        mixedNext_ += take;
        done += take;
    }
    outputDone_ += std::int64_t(done);
    return done;
}

// The resampler keeps a few source frames back until it is told the input has
// ended, then gives out the rest: the last source frames are heard too. The
// output is cut or filled out to the file's length at the output rate, so the
// sound ends where the length says.
std::size_t SoundDecoder::ReadResampled(float *stereo, std::size_t count)
{
    count = std::size_t(std::max<std::int64_t>(0, std::min<std::int64_t>(std::int64_t(count), outputFrames_ - outputDone_)));
    std::size_t done = 0;
    while (done < count && !flushed_)
    {
        if (mixedNext_ == mixedFrames_)
            Refill();
        SRC_DATA data{};
        data.data_in = mixed_.data() + mixedNext_ * 2;
        data.input_frames = long(mixedFrames_ - mixedNext_);
        data.data_out = stereo + done * 2;
        data.output_frames = long(count - done);
        data.src_ratio = ratio_;
        data.end_of_input = sourceDone_ ? 1 : 0;
        if (src_process(resampler_, &data) != 0)
        {
            flushed_ = true;
            break;
        }
        mixedNext_ += std::size_t(data.input_frames_used);
        done += std::size_t(data.output_frames_gen);
        if (sourceDone_ && data.output_frames_gen == 0)
            flushed_ = true;
    }
    // Rounding in the resampler may leave the last frame or two short.
    if (flushed_ && done < count && outputFrames_ - (outputDone_ + std::int64_t(done)) <= 4)
    {
        std::fill(stereo + done * 2, stereo + count * 2, 0.0f);
        done = count;
    }
    outputDone_ += std::int64_t(done);
    return done;
}

} // namespace sound
} // namespace morv
