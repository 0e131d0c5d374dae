#pragma once

#include <morv/Export.h>
// Sound output, implemented by the platform plug-in. Main thread only; sound
// plays inside the sound library on its own.

namespace morv
{
namespace audio
{

class IAudioStream;

class MORV_API IAudioDevice
{
public:
    // A new stopped stream playing the encoded sound file in data; the stream
    // keeps its own copy of the bytes. Owned by the caller.
    virtual IAudioStream *CreateStream(const void *data, int size) = 0;

    // Declared last so that the operation above keeps its slot.
    virtual ~IAudioDevice() = default;

    // The level of an encoded sound file (as CreateStream takes it) over
    // time, for a waveform: for each span of spanSeconds from its start, the
    // largest absolute sample of its stereo mix (peaks) and the mean of the
    // samples' squares (meanSquares). Decodes the whole file on the calling
    // thread; safe beside streams playing. Returns the spans filled (at most
    // count, the last one perhaps partial), 0 when the bytes are no sound.
    // After the destructor, so that the slots above stay where they were.
    virtual int MeasureLevels(const void *data, int size, float spanSeconds, float *peaks, float *meanSquares,
                              int count) = 0;
};

// One playable sound. Positions and lengths are in seconds from the sound's start.
class MORV_API IAudioStream
{
public:
    virtual float GetVolume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetPan() = 0;
    virtual void SetPan(float pan) = 0;
    // Plays from the current position (after Pause it continues where it paused).
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    // True only while actually playing: false before Play, after Pause, Stop and the sound's end.
    virtual bool IsPlaying() = 0;
    virtual float GetLength() = 0;
    virtual float GetPosition() = 0;
    virtual void SetPosition(float seconds) = 0;

    // Declared last so that the operations above keep their slots.
    virtual ~IAudioStream() = default;
};

} // namespace audio
} // namespace morv
