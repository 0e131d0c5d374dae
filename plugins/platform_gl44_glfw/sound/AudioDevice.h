#pragma once

#include <memory>
#include <string>

#include <morv/Audio.h>

#include "AudioMixer.h"

namespace morv
{
namespace sound
{

// Streams on the default sound output, or on a silent real-time output when the
// system has none (logged once). Deleting the device stops every thread it and
// its streams run.
class AudioDevice : public audio::IAudioDevice
{
public:
    // component: what the device and its streams log under; a platform passes its own name.
    explicit AudioDevice(AudioMixer::EOutput output = AudioMixer::EOutput::Default, std::string component = "sound");
    // Stops the output; streams still alive stop playing for good.
    ~AudioDevice() override;

    audio::IAudioStream *CreateStream(const void *data, int size) override;
    int MeasureLevels(const void *data, int size, float spanSeconds, float *peaks, float *meanSquares,
                      int count) override;

    AudioMixer &Mixer() { return *mixer_; }

private:
    std::shared_ptr<AudioMixer> mixer_;
};

} // namespace sound
} // namespace morv
