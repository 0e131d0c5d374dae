#pragma once

#include <morv/Audio.h>
#include <morv/Clock.h>

namespace kelvane
{

// Stands in for the music when there is none to play: a silent stream whose
// position runs in real time from Play and which never ends by itself.
class SilentClockStream : public morv::audio::IAudioStream
{
public:
    float GetVolume() override { return 1.0f; }
    void SetVolume(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPan(float) override {}
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() override { return playing_; }
    float GetLength() override { return 0.0f; }
    float GetPosition() override;
    void SetPosition(float seconds) override;

private:
    morv::Clock clock_;
    bool playing_ = false;
    float position_ = 0.0f;
};

// The music position during an offline capture: set frame by frame, so the
// presentation renders exactly the moments of the video's frames. Plays
// until the end position.
class CaptureStream : public morv::audio::IAudioStream
{
public:
    explicit CaptureStream(float end) : end_(end) {}

    float GetVolume() override { return 1.0f; }
    void SetVolume(float) override {}
    float GetPan() override { return 0.0f; }
    void SetPan(float) override {}
    void Play() override { playing_ = true; }
    void Pause() override { playing_ = false; }
    void Stop() override
    {
        playing_ = false;
        position_ = 0.0f;
    }
    bool IsPlaying() override { return playing_ && position_ < end_; }
    float GetLength() override { return end_; }
    float GetPosition() override { return position_; }
    void SetPosition(float seconds) override { position_ = seconds; }

private:
    float end_;
    float position_ = 0.0f;
    bool playing_ = false;
};

} // namespace kelvane
