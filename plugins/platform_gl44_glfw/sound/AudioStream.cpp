#include "AudioStream.h"

#include <algorithm>
#include <cmath>

#include <morv/Log.h>

#include "AudioMixer.h"

namespace morv
{
namespace sound
{
namespace
{

// About 0.75 s at 44.1 kHz: enough to ride out a busy decoder thread, small
// next to the encoded file.
constexpr std::size_t kRingFrames = 32768;
constexpr std::size_t kChunkFrames = 2048;
constexpr double kNanoseconds = 1e9;

} // namespace

// Fields are stored with release and loaded with acquire: a reader that sees any
// new field also sees the odd sequence number stored before it and retries.
void StreamClock::Store(const StreamClockSample &sample)
{
    std::uint32_t sequence = sequence_.load(std::memory_order_relaxed);
    sequence_.store(sequence + 1, std::memory_order_relaxed);
    generation_.store(sample.generation, std::memory_order_release);
    anchorFrame_.store(sample.anchorFrame, std::memory_order_release);
    anchorTime_.store(sample.anchorTime, std::memory_order_release);
    limitFrame_.store(sample.limitFrame, std::memory_order_release);
    finished_.store(sample.finished, std::memory_order_release);
    sequence_.store(sequence + 2, std::memory_order_release);
}

StreamClockSample StreamClock::Load() const
{
    for (;;)
    {
        std::uint32_t before = sequence_.load(std::memory_order_acquire);
        StreamClockSample sample;
        sample.generation = generation_.load(std::memory_order_acquire);
        sample.anchorFrame = anchorFrame_.load(std::memory_order_acquire);
        sample.anchorTime = anchorTime_.load(std::memory_order_acquire);
        sample.limitFrame = limitFrame_.load(std::memory_order_acquire);
        sample.finished = finished_.load(std::memory_order_acquire);
        if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before)
            return sample;
    }
}

AudioStream::AudioStream(std::shared_ptr<AudioMixer> mixer, const void *data, int size)
    : mixer_(std::move(mixer)), rate_(mixer_->Rate()), ring_(kRingFrames), chunk_(kChunkFrames * 2)
{
    std::vector<unsigned char> bytes;
    if (data && size > 0)
        bytes.assign(static_cast<const unsigned char *>(data), static_cast<const unsigned char *>(data) + size);
    decoder_ = std::make_unique<SoundDecoder>(std::move(bytes), mixer_->Rate());
    std::string error;
    attached_ = decoder_->Open(error);
    if (!attached_)
    {
        LogLine(Severity::Error, mixer_->Component())
            << "cannot decode the sound data (" << (size > 0 ? size : 0) << " bytes): " << error;
        decoder_.reset();
        return;
    }
    if (!decoder_->Notice().empty())
        LogLine(Severity::Warning, mixer_->Component()) << decoder_->Notice();
    // The length is where playback ends: the frames the file gives at the output's rate.
    length_ = float(double(decoder_->OutputFrames()) / rate_);
    decoderThread_ = std::thread([this] { Decode(); });
    mixer_->Add(this);
}

AudioStream::~AudioStream()
{
    if (attached_)
    {
        mixer_->Remove(this);
        Detach();
    }
}

void AudioStream::Detach()
{
    {
        std::lock_guard<std::mutex> lock(decoderMutex_);
        quit_ = true;
    }
    wake_.notify_one();
    decoderThread_.join();
    attached_ = false;
    wantPlay_ = false;
    playing_.store(false, std::memory_order_relaxed);
    heldFrame_ = consumed_;
}

void AudioStream::Decode()
{
    std::unique_lock<std::mutex> lock(decoderMutex_);
    while (!quit_)
    {
        if (!decoderDone_.load(std::memory_order_relaxed) && ring_.Free() >= kChunkFrames)
        {
            std::size_t decoded = decoder_->Read(chunk_.data(), kChunkFrames);
            ring_.Push(chunk_.data(), decoded);
            if (decoded < kChunkFrames)
                decoderDone_.store(true, std::memory_order_release);
            // Between chunks a seek on the main thread gets its turn.
            lock.unlock();
            lock.lock();
            continue;
        }
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
}

float AudioStream::GetVolume()
{
    return volume_;
}

void AudioStream::SetVolume(float volume)
{
    if (std::isnan(volume))
        return;
    volume_ = std::max(volume, 0.0f);
    UpdateGains();
}

float AudioStream::GetPan()
{
    return pan_;
}

void AudioStream::SetPan(float pan)
{
    if (std::isnan(pan))
        return;
    pan_ = std::clamp(pan, -1.0f, 1.0f);
    UpdateGains();
}

// Pan is a balance: turning towards one side lowers the other side only.
void AudioStream::UpdateGains()
{
    gainLeft_.store(volume_ * (pan_ > 0.0f ? 1.0f - pan_ : 1.0f), std::memory_order_relaxed);
    gainRight_.store(volume_ * (pan_ < 0.0f ? 1.0f + pan_ : 1.0f), std::memory_order_relaxed);
}

void AudioStream::Play()
{
    if (!attached_ || wantPlay_)
        return;
    {
        AudioOutputLock lock(mixer_->Output());
        // At the end there is nothing left to play.
        if (decoderDone_.load(std::memory_order_acquire) && ring_.Available() == 0)
            return;
        sharedGeneration_.store(++generation_, std::memory_order_relaxed);
        resumeFrame_ = consumed_;
        playing_.store(true, std::memory_order_relaxed);
    }
    wantPlay_ = true;
    lastReported_ = double(resumeFrame_);
}

// Frames the output has taken are played out by the device, so the position
// continues from there.
void AudioStream::Pause()
{
    if (!wantPlay_)
        return;
    {
        AudioOutputLock lock(mixer_->Output());
        playing_.store(false, std::memory_order_relaxed);
        heldFrame_ = consumed_;
    }
    wantPlay_ = false;
}

void AudioStream::Stop()
{
    Pause();
}

bool AudioStream::IsPlaying()
{
    if (!wantPlay_)
        return false;
    StreamClockSample sample = clock_.Load();
    if (sample.generation == generation_ && sample.finished)
    {
        // Playing until the last frame taken has been heard.
        double endTime =
            double(sample.anchorTime) + double(sample.limitFrame - sample.anchorFrame) * kNanoseconds / rate_;
        if (double(SteadyNanoseconds()) >= endTime)
        {
            wantPlay_ = false;
            heldFrame_ = sample.limitFrame;
            return false;
        }
    }
    return true;
}

float AudioStream::GetLength()
{
    return length_;
}

float AudioStream::GetPosition()
{
    if (!IsPlaying())
        return float(double(heldFrame_) / rate_);
    StreamClockSample sample = clock_.Load();
    double frame = double(resumeFrame_);
    if (sample.generation == generation_)
    {
        // Between the output's updates the position runs on at the output's rate,
        // but never past the frames the output has taken.
        frame = double(sample.anchorFrame) + double(SteadyNanoseconds() - sample.anchorTime) * rate_ / kNanoseconds;
        frame = std::max(std::min(frame, double(sample.limitFrame)), double(resumeFrame_));
    }
    lastReported_ = std::max(frame, lastReported_);
    return float(lastReported_ / rate_);
}

void AudioStream::SetPosition(float seconds)
{
    if (!attached_)
        return;
    double target = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds), 0.0, double(length_));
    std::int64_t frame = std::llround(target * rate_);
    std::int64_t sourceFrame =
        std::min<std::int64_t>(std::llround(target * decoder_->SourceRate()), decoder_->SourceFrames());
    {
        std::lock_guard<std::mutex> decoderLock(decoderMutex_);
        AudioOutputLock lock(mixer_->Output());
        ring_.Clear();
        decoder_->Seek(sourceFrame);
        decoderDone_.store(false, std::memory_order_relaxed);
        consumed_ = frame;
        heldFrame_ = frame;
        resumeFrame_ = frame;
        sharedGeneration_.store(++generation_, std::memory_order_relaxed);
        playing_.store(wantPlay_, std::memory_order_relaxed);
    }
    lastReported_ = double(frame);
    wake_.notify_one();
}

void AudioStream::Mix(float *stereo, unsigned frames, std::int64_t heardAt, float *scratch, std::size_t scratchFrames)
{
    if (!playing_.load(std::memory_order_relaxed))
        return;
    std::uint32_t generation = sharedGeneration_.load(std::memory_order_relaxed);
    bool restarted = generation != mixedGeneration_;
    mixedGeneration_ = generation;
    float left = gainLeft_.load(std::memory_order_relaxed);
    float right = gainRight_.load(std::memory_order_relaxed);

    std::int64_t start = consumed_;
    std::size_t done = 0;
    while (done < frames)
    {
        std::size_t taken = ring_.Pop(scratch, std::min(std::size_t(frames) - done, scratchFrames));
        if (taken == 0)
            break;
        float *out = stereo + done * 2;
        for (std::size_t i = 0; i < taken; ++i)
        {
            out[i * 2] += scratch[i * 2] * left;
            out[i * 2 + 1] += scratch[i * 2 + 1] * right;
        }
        done += taken;
    }
    consumed_ += std::int64_t(done);

    // The flag is read before the ring, so frames pushed before it was set are seen.
    bool finished = decoderDone_.load(std::memory_order_acquire) && ring_.Available() == 0;
    if (finished)
        playing_.store(false, std::memory_order_relaxed);
    // A callback that took nothing (a decoder behind, or the end) keeps the last
    // anchor, so the position stops at what was taken instead of jumping.
    if (done > 0 || restarted)
    {
        mixed_.anchorFrame = start;
        mixed_.anchorTime = heardAt;
        mixed_.limitFrame = start + std::int64_t(done);
    }
    mixed_.generation = generation;
    mixed_.finished = finished;
    clock_.Store(mixed_);
}

} // namespace sound
} // namespace morv
