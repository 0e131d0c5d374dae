#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <morv/Audio.h>

#include "AudioRing.h"
#include "SoundDecoder.h"

namespace morv
{
namespace sound
{

class AudioMixer;

// What the output thread last told about a stream's playback: the frame that is
// heard at anchorTime, and the frame up to which the output has taken frames.
struct StreamClockSample
{
    std::uint32_t generation = 0;
    std::int64_t anchorFrame = 0;
    std::int64_t anchorTime = 0;
    std::int64_t limitFrame = 0;
    // The output took the sound's last frame.
    bool finished = false;
};

// A sequence lock: the output thread stores, the main thread loads, neither waits on the other.
class StreamClock
{
public:
    void Store(const StreamClockSample &sample);
    StreamClockSample Load() const;

private:
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<std::uint32_t> generation_{0};
    std::atomic<std::int64_t> anchorFrame_{0};
    std::atomic<std::int64_t> anchorTime_{0};
    std::atomic<std::int64_t> limitFrame_{0};
    std::atomic<bool> finished_{false};
};

// A sound decoded as it plays: a decoder thread keeps a ring of decoded frames
// filled, the output thread takes them from it, and the position follows the
// frames the output has taken and when it says they are heard. Positions are
// counted in frames at the output's rate.
class AudioStream : public audio::IAudioStream
{
public:
    // Copies the encoded bytes. Bytes that cannot be decoded give a stream that
    // never plays, with length 0, and an error line through the log; a file
    // that plays in a layout it had to be given (its own places none) gives a
    // warning line. A stream that outlives its device no longer plays.
    AudioStream(std::shared_ptr<AudioMixer> mixer, const void *data, int size);
    ~AudioStream() override;
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    // Volume from 0 (silent) up, 1 unchanged; pan from -1 (left only) to 1 (right only).
    float GetVolume() override;
    void SetVolume(float volume) override;
    float GetPan() override;
    void SetPan(float pan) override;
    void Play() override;
    void Pause() override;
    // Like Pause: the position stays where it is.
    void Stop() override;
    bool IsPlaying() override;
    float GetLength() override;
    float GetPosition() override;
    void SetPosition(float seconds) override;

    // Output thread, output locked: adds this stream's next frames, heard from
    // heardAt on, to the mix. scratch holds scratchFrames stereo frames.
    void Mix(float *stereo, unsigned frames, std::int64_t heardAt, float *scratch, std::size_t scratchFrames);
    // Main thread, once the output has stopped for good: ends the decoder thread;
    // the stream keeps its position and never plays again.
    void Detach();

private:
    void Decode();
    void UpdateGains();

    std::shared_ptr<AudioMixer> mixer_;
    // Decodable and on a running output.
    bool attached_ = false;
    double rate_;
    float length_ = 0.0f;
    float volume_ = 1.0f;
    float pan_ = 0.0f;

    // Main thread only.
    bool wantPlay_ = false;
    std::uint32_t generation_ = 0;
    std::int64_t heldFrame_ = 0;
    std::int64_t resumeFrame_ = 0;
    double lastReported_ = 0.0;

    // Shared with the output thread: atomics, or touched only with the output locked.
    std::atomic<bool> playing_{false};
    std::atomic<std::uint32_t> sharedGeneration_{0};
    std::atomic<float> gainLeft_{1.0f};
    std::atomic<float> gainRight_{1.0f};
    std::int64_t consumed_ = 0;
    StreamClock clock_;

    // Output thread only.
    std::uint32_t mixedGeneration_ = 0;
    StreamClockSample mixed_;

    // Shared with the decoder thread: the decoder and the producer side of the
    // ring are used with decoderMutex_ held.
    std::unique_ptr<SoundDecoder> decoder_;
    AudioRing ring_;
    std::atomic<bool> decoderDone_{false};
    std::vector<float> chunk_;
    std::mutex decoderMutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    std::thread decoderThread_;
};

} // namespace sound
} // namespace morv
