#include "AudioDevice.h"

#include "AudioStream.h"

namespace morv
{
namespace sound
{

AudioDevice::AudioDevice(AudioMixer::EOutput output) : mixer_(AudioMixer::Open(output)) {}

AudioDevice::~AudioDevice()
{
    mixer_->Close();
}

audio::IAudioStream *AudioDevice::CreateStream(const void *data, int size)
{
    return new AudioStream(mixer_, data, size);
}

} // namespace sound
} // namespace morv
