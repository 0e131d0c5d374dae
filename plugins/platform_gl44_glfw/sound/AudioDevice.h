#pragma once

#include <memory>

#include <morv/Audio.h>

#include "AudioMixer.h"

namespace morv
{
namespace sound
{

// Streams on the default sound output, or on a silent real-time output when the
// system has none (said once on standard error). Deleting the device stops every
// thread it and its streams run.
class AudioDevice : public audio::IAudioDevice
{
public:
    explicit AudioDevice(AudioMixer::EOutput output = AudioMixer::EOutput::Default);
    // Stops the output; streams still alive stop playing for good.
    ~AudioDevice() override;

    audio::IAudioStream *CreateStream(const void *data, int size) override;

    AudioMixer &Mixer() { return *mixer_; }

private:
    std::shared_ptr<AudioMixer> mixer_;
};

} // namespace sound
} // namespace morv
