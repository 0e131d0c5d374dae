#include "AudioDevice.h"

#include <utility>

#include "AudioStream.h"

namespace morv
{
namespace sound
{

AudioDevice::AudioDevice(AudioMixer::EOutput output, std::string component)
    : mixer_(AudioMixer::Open(output, std::move(component)))
{
}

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
