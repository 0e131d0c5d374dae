#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AudioOutput.h"

namespace morv
{
namespace sound
{

class AudioStream;

// Owns the sound output and adds up the streams that play on it. The device
// closes it; streams hold a share so that a stream outliving the device stays safe.
class AudioMixer : public AudioRenderer
{
public:
    enum class EOutput
    {
        // The system's sound output, or the silent one when there is none.
        Default,
        Silent,
    };

    static constexpr int kRate = 44100;

    // Opens and starts the output. The mixer and its streams log under the
    // component (the name of the platform that plays them).
    static std::shared_ptr<AudioMixer> Open(EOutput output, std::string component);
    ~AudioMixer() override;
    // Main thread: stops the output and detaches the streams still on it.
    void Close();

    // Only while open: streams use it while attached.
    AudioOutput &Output() { return *output_; }
    int Rate() const { return output_->Rate(); }
    const char *Component() const { return component_.c_str(); }

    // Main thread: the stream takes part in the mix from now on / no longer.
    void Add(AudioStream *stream);
    void Remove(AudioStream *stream);

    void Render(float *stereo, unsigned frames, std::int64_t heardAt) override;

private:
    AudioMixer() = default;

    std::string component_;
    std::unique_ptr<AudioOutput> output_;
    // Changed only with the output locked.
    std::vector<AudioStream *> streams_;
    std::vector<float> scratch_ = std::vector<float>(4096 * 2);
};

} // namespace sound
} // namespace morv
