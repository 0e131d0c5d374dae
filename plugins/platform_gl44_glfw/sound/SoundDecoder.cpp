/*
 * Turns a sound file held in memory into stereo float frames at a chosen rate. Open recognises the
 * format, picks a SoundSource, checks its rate, sets up the downmix and, when the rates differ, a
 * Resampler, then decodes one block ahead. Blocks of up to 1024 source frames move through three
 * steps: DecodeAndMix decodes and mixes into the ahead block, Refill promotes it to current and
 * limits it with the next block's peak in view, and Read hands it out either directly or through
 * the resampler. Seek moves the source, resets the resampler and limiter, and primes again. Until
 * Open succeeds, Read gives 0 and Seek false.
 */
#include "SoundDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Resampler.h"
#include "SoundFormat.h"
#include "SoundSource.h"
#include "StereoDownmix.h"

namespace morv
{
namespace sound
{
namespace
{

// Source frames per block; decoded_, current_ and ahead_ are sized from it.
constexpr std::size_t kDecodeFrames = 1024;
// Beyond these the resampler's filters grow without use: no recording is made so.
constexpr int kLowestRate = 1000;
constexpr int kHighestRate = 768000;

bool TagsOnlyId3v1(const std::vector<unsigned char> &bytes)
{
    // A buffer of exactly 128 bytes that starts with TAG is taken for a bare ID3v1 tag.
    return bytes.size() == 128 && std::memcmp(bytes.data(), "TAG", 3) == 0;
}

std::string NotPlayed(const std::string &what)
{
    return what + " (formats that play: " + kSupportedFormats + ")";
}

} // namespace

SoundDecoder::SoundDecoder(std::vector<unsigned char> bytes, int outputRate)
    : bytes_(std::move(bytes)), outputRate_(outputRate)
{}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::Open(std::string &error)
{
    if (TagsOnlyId3v1(bytes_))
    {
        error = "the file holds only tags (ID3v1), no sound";
        return false;
    }
    const RecognisedSound recognised = RecogniseSound(bytes_);
    const SoundBytes sound = recognised.sound;
    if (sound.size == 0)
    {
        error = recognised.tagged ? "the file holds only tags (ID3), no sound" : "no data";
        return false;
    }
    switch (recognised.decoder)
    {
    case ESoundDecoder::Ogg:
        source_ = OpenOggSource(sound, error);
        break;
    case ESoundDecoder::WavPack:
        source_ = OpenWavpackSource(sound, error);
        break;
    case ESoundDecoder::Mpeg:
    {
        // From the first run of frames; without one, libmpg123 judges what there is.
        const std::size_t first = FindMpegFrames(sound, 0, 3);
        source_ =
            OpenMpegSource(first < sound.size ? SoundBytes{sound.data + first, sound.size - first} : sound, error);
        break;
    }
    case ESoundDecoder::Sndfile:
        source_ = OpenSndfileSource(sound, error);
        break;
    case ESoundDecoder::Unsupported:
        error = NotPlayed(recognised.name + " does not play");
        break;
    case ESoundDecoder::Unknown:
    {
        // libsndfile knows formats beyond those recognised here; failing that,
        // MPEG audio may follow bytes that are none.
        source_ = OpenSndfileSource(sound, error);
        if (source_)
            break;
        // Captured before OpenMpegSource can overwrite error. Only libsndfile's
        // unrecognised-format message is replaced by the friendlier one below; its other errors
        // stay as they are.
        const bool unrecognised = error == sf_error_number(SF_ERR_UNRECOGNISED_FORMAT);
        const std::size_t mpeg = FindMpegFrames(sound, 0, 3);
        if (mpeg < sound.size)
            source_ = OpenMpegSource(SoundBytes{sound.data + mpeg, sound.size - mpeg}, error);
        else if (unrecognised)
            error = NotPlayed(std::string(recognised.tagged ? "what follows the ID3 tag is " : "") +
                              "no sound format that plays");
        break;
    }
    }
    if (!source_)
        return false;
    sourceRate_ = source_->Rate();
    if (sourceRate_ < kLowestRate || sourceRate_ > kHighestRate)
    {
        error = "a rate of " + std::to_string(sourceRate_) + " Hz, outside the " + std::to_string(kLowestRate) +
                " to " + std::to_string(kHighestRate) + " Hz that play";
        // Dropping the source leaves Read and Seek doing nothing on this decoder.
        source_.reset();
        return false;
    }
    if (outputRate_ == kSourceRate)
        outputRate_ = sourceRate_;
    // Equal rates need no resampler, and Read then takes the same-rate path.
    if (sourceRate_ != outputRate_)
    {
        resampler_ = std::make_unique<Resampler>(sourceRate_, outputRate_);
        if (!resampler_->Ready(error))
        {
            resampler_.reset();
            source_.reset();
            return false;
        }
    }
    sourceFrames_ = source_->Frames();
    // Even the shortest sound is heard for one frame.
    outputFrames_ = sourceRate_ == outputRate_
                        ? sourceFrames_
                        : std::max<std::int64_t>(1, std::llround(double(sourceFrames_) * outputRate_ / sourceRate_));
    channels_ = source_->Speakers().size();
    notice_ = source_->Notice();
    // The limiter runs on blocks before they are resampled, so its release per block is timed at
    // the source rate.
    limiter_ = PeakLimiter(sourceRate_);
    StereoDownmix(source_->Speakers(), toLeft_, toRight_);
    // Lets DecodeAndMix copy the frames instead of mixing them.
    straightStereo_ =
        channels_ == 2 && toLeft_ == std::vector<float>{1.0f, 0.0f} && toRight_ == std::vector<float>{0.0f, 1.0f};
    decoded_.resize(kDecodeFrames * channels_);
    current_.resize(kDecodeFrames * 2);
    ahead_.resize(kDecodeFrames * 2);
    Prime();
    return true;
}

bool SoundDecoder::Seek(std::int64_t sourceFrame)
{
    if (!source_)
        return false;
    // Seeking to the very end needs no seek in the source.
    sourceFrame = std::clamp<std::int64_t>(sourceFrame, 0, sourceFrames_);
    bool moved = sourceFrame == sourceFrames_ || source_->Seek(sourceFrame);
    // Where the source cannot go, what is left plays as silence.
    sourceNext_ = moved ? sourceFrame : sourceFrames_;
    // Rounded the same way as outputFrames_, so the cut-off in ReadResampled stays on the file's
    // length: frame 1000 at 22050 Hz gives 2177 at 48000 Hz.
    outputDone_ =
        sourceRate_ == outputRate_ ? sourceFrame : std::llround(double(sourceFrame) * outputRate_ / sourceRate_);
    if (resampler_)
        resampler_->Reset();
    // Lets the resampler run again after an earlier end.
    flushed_ = false;
    Prime();
    return moved;
}

void SoundDecoder::Prime()
{
    // The gain carried over from earlier blocks no longer applies at the new position.
    limiter_.Reset();
    // An empty current block makes the first Read call Refill, which promotes the block decoded
    // here.
    currentFrames_ = currentNext_ = 0;
    aheadFrames_ = DecodeAndMix(ahead_.data());
}

std::size_t SoundDecoder::DecodeAndMix(float *stereo)
{
    // Never more than the frames left, so this gives 0 once sourceNext_ reaches sourceFrames_.
    const std::size_t want = std::size_t(std::min<std::int64_t>(kDecodeFrames, sourceFrames_ - sourceNext_));
    if (want == 0)
        return 0;
    std::size_t got = source_->Read(decoded_.data(), want);
    // Silence stands in for frames the source cannot give, and sourceNext_ still advances, so
    // every call makes progress and the total stays sourceFrames_.
    if (got == 0)
    {
        std::fill(stereo, stereo + want * 2, 0.0f);
        sourceNext_ += std::int64_t(want);
        return want;
    }
    sourceNext_ += std::int64_t(got);
    const float *in = decoded_.data();
    if (straightStereo_)
    {
        // With straight stereo the decoded frames are already interleaved left, right.
        std::memcpy(stereo, in, got * 2 * sizeof(float));
        return got;
    }
    for (std::size_t frame = 0; frame < got; ++frame, in += channels_)
    {
        float left = 0.0f;
        float right = 0.0f;
        for (std::size_t channel = 0; channel < channels_; ++channel)
        {
            left += in[channel] * toLeft_[channel];
            right += in[channel] * toRight_[channel];
        }
        stereo[frame * 2] = left;
        stereo[frame * 2 + 1] = right;
    }
    return got;
}

bool SoundDecoder::Refill()
{
    // Swapping the buffers hands the ahead block over without copying it.
    std::swap(current_, ahead_);
    currentFrames_ = aheadFrames_;
    currentNext_ = 0;
    // The next block is decoded before limiting so that its peak is known; at the end it is 0
    // frames, with a peak of 0.
    aheadFrames_ = DecodeAndMix(ahead_.data());
    if (currentFrames_ == 0)
        return false;
    limiter_.Apply(current_.data(), currentFrames_, PeakLimiter::Peak(ahead_.data(), aheadFrames_));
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
        // Refills only once the current block is used up; a false Refill means the source is done.
        if (currentNext_ == currentFrames_ && !Refill())
            break;
        std::size_t take = std::min(count - done, currentFrames_ - currentNext_);
        std::memcpy(stereo + done * 2, current_.data() + currentNext_ * 2, take * 2 * sizeof(float));
        currentNext_ += take;
        done += take;
    }
    outputDone_ += std::int64_t(done);
    return done;
}

// The resampler holds a few source frames back until it is told the input
// has ended, then gives out the rest: the last source frames are heard too.
// The output is cut or filled out to the file's length at the output rate, so
// the sound ends where the length says.
std::size_t SoundDecoder::ReadResampled(float *stereo, std::size_t count)
{
    // Cut to what is left of outputFrames_: with 96000 in all, 95900 done and 1024 asked for, 100
    // remain.
    count = std::size_t(
        std::max<std::int64_t>(0, std::min<std::int64_t>(std::int64_t(count), outputFrames_ - outputDone_)));
    std::size_t done = 0;
    while (done < count && !flushed_)
    {
        // The result is not needed here: at the end currentFrames_ is 0, so the branch below
        // flushes.
        if (currentNext_ == currentFrames_)
            Refill();
        std::size_t written;
        if (currentNext_ < currentFrames_)
        {
            std::size_t consumed = 0;
            written = resampler_->Process(current_.data() + currentNext_ * 2, currentFrames_ - currentNext_, consumed,
                                          stereo + done * 2, count - done);
            currentNext_ += consumed;
            // When neither side moves, the output is taken to be over, so the loop cannot spin
            // forever.
            if (consumed == 0 && written == 0)
                flushed_ = true;
        }
        else
        {
            written = resampler_->Flush(stereo + done * 2, count - done);
            flushed_ = written == 0;
        }
        done += written;
    }
    // When the resampler ends before the length, silence pads the rest, so all reads add up to
    // outputFrames_.
    if (flushed_ && done < count)
    {
        std::fill(stereo + done * 2, stereo + count * 2, 0.0f);
        done = count;
    }
    outputDone_ += std::int64_t(done);
    return done;
}

} // namespace sound
} // namespace morv
