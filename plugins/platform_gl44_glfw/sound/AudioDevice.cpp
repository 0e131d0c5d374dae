#include "AudioDevice.h"

#include "AudioStream.h"

namespace morv
{
namespace gl44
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

} // namespace gl44
} // namespace morv
