/*
 * Hands out streams over one shared mixer; since streams keep a share of it, the destructor closes
 * the mixer rather than relying on its release.
 */
#include "AudioDevice.h"

#include <utility>

#include "AudioStream.h"
#include "SoundLevels.h"

namespace morv
{
namespace sound
{

AudioDevice::AudioDevice(AudioMixer::EOutput output, std::string component)
    : mixer_(AudioMixer::Open(output, std::move(component)))
{}

AudioDevice::~AudioDevice()
{
    // Streams may still hold the mixer, so it is closed here.
    mixer_->Close();
}

audio::IAudioStream *AudioDevice::CreateStream(const void *data, int size)
{
    return new AudioStream(mixer_, data, size);
}

int AudioDevice::MeasureLevels(const void *data, int size, float spanSeconds, float *peaks, float *meanSquares,
                               int count)
{
    // Null or empty data returns 0 and writes no levels.
    if (data == nullptr || size <= 0)
        return 0;
    // The decoder keeps its own copy, as a stream's does.
    const auto *bytes = static_cast<const unsigned char *>(data);
    return sound::MeasureLevels(std::vector<unsigned char>(bytes, bytes + size), spanSeconds, peaks, meanSquares,
                                count);
}

} // namespace sound
} // namespace morv
