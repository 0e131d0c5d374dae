#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// The sound output behind the audio device. Each output is a small file of its
// own (SdlAudioOutput.cpp, SilentAudioOutput.cpp), so another system adds one.

namespace morv
{
namespace sound
{

// Steady-clock time in nanoseconds; the time base of every output's timestamps.
inline std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Produces the sound. Runs on the output's own thread, with the output locked.
class AudioRenderer
{
public:
    virtual ~AudioRenderer() = default;
    // Fills frames interleaved stereo float frames at the output's rate; the first
    // of them will be heard at heardAt (steady nanoseconds). Must not allocate or block.
    virtual void Render(float *stereo, unsigned frames, std::int64_t heardAt) = 0;
};

class AudioOutput
{
public:
    // Stops the output; no Render runs after the destructor returns.
    virtual ~AudioOutput() = default;
    // Starts calling the renderer.
    virtual void Start() = 0;
    // Frames per second.
    virtual int Rate() const = 0;
    // How far ahead of what is heard the output renders, in seconds.
    virtual double Latency() const = 0;
    // While locked, no Render runs.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};

// The system's default sound output; null (with the reason in error) when there is none.
std::unique_ptr<AudioOutput> OpenSdlAudioOutput(AudioRenderer &renderer, int rate, std::string &error);
// Keeps the sound system's own diagnostics off standard error (before opening an output).
void QuietenSoundSystemMessages();
// An output that plays nothing, in real time.
std::unique_ptr<AudioOutput> OpenSilentAudioOutput(AudioRenderer &renderer, int rate);

// Holds an output's lock for a scope.
class AudioOutputLock
{
public:
    explicit AudioOutputLock(AudioOutput &output) : output_(output) { output_.Lock(); }
    ~AudioOutputLock() { output_.Unlock(); }
    AudioOutputLock(const AudioOutputLock &) = delete;
    AudioOutputLock &operator=(const AudioOutputLock &) = delete;

private:
    AudioOutput &output_;
};

} // namespace sound
} // namespace morv
