/*
 * Sums the attached streams onto one output. Open starts the system or silent output, streams join
 * and leave under the output's lock, and Render runs on the output thread. Close returns early
 * once closed, so the destructor may repeat it.
 */
#include "AudioMixer.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <morv/Log.h>

#include "AudioStream.h"

namespace morv
{
namespace sound
{

std::shared_ptr<AudioMixer> AudioMixer::Open(EOutput output, std::string component)
{
    // The constructor is private, so make_shared cannot be used here.
    std::shared_ptr<AudioMixer> mixer(new AudioMixer);
    mixer->component_ = std::move(component);
    if (output == EOutput::Default)
    {
        std::string error;
        mixer->output_ = OpenSdlAudioOutput(*mixer, kRate, error);
        // Shared by every mixer, so the warning appears at most once per process.
        static std::atomic<bool> s_toldSilent_{false};
        if (!mixer->output_ && !s_toldSilent_.exchange(true))
            LogLine(Severity::Warning, mixer->Component())
                << "no sound output (" << error << "); playing silently in real time";
    }
    if (!mixer->output_)
        mixer->output_ = OpenSilentAudioOutput(*mixer, kRate);
    mixer->output_->Start();
    return mixer;
}

AudioMixer::~AudioMixer()
{
    Close();
}

// No thread of the plug-in may outlive the device: the library is unloaded after it.
void AudioMixer::Close()
{
    if (!output_)
        return;
    // Resetting first stops the output, so no Render runs while the streams are detached.
    output_.reset();
    for (AudioStream *stream : streams_)
        stream->Detach();
    streams_.clear();
}

void AudioMixer::Add(AudioStream *stream)
{
    AudioOutputLock lock(*output_);
    streams_.push_back(stream);
}

void AudioMixer::Remove(AudioStream *stream)
{
    if (!output_)
        return;
    AudioOutputLock lock(*output_);
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

void AudioMixer::Render(float *stereo, unsigned frames, std::int64_t heardAt)
{
    // Streams add into the buffer, so it starts at zero; the sums are then clamped, e.g. 0.8 + 0.8
    // gives 1.0.
    std::fill(stereo, stereo + std::size_t(frames) * 2, 0.0f);
    for (AudioStream *stream : streams_)
        stream->Mix(stereo, frames, heardAt, scratch_.data(), scratch_.size() / 2);
    for (std::size_t i = 0; i < std::size_t(frames) * 2; ++i)
        stereo[i] = std::clamp(stereo[i], -1.0f, 1.0f);
}

} // namespace sound
} // namespace morv
