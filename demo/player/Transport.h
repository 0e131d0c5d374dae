#pragma once

namespace morv
{
class IInputManager;
struct KeyPress;
namespace audio
{
class IAudioStream;
}
} // namespace morv

namespace kelvane
{

// How a live run moves through the music.
struct TransportSettings
{
    // Beats per minute; the seek keys move by beats and bars of four. At 0
    // (no usable tempo) a beat is taken to last one second.
    float tempo = 0.0f;
    // Author mode from the start.
    bool author = false;
    // The music starts here, in seconds.
    double from = 0.0;
    // Negative: none. Otherwise a run ends here, or, in author mode, the
    // section from `from` to here loops.
    double to = -1.0;
    // The overlay outside author mode.
    bool hud = false;
};

// The music's position in a live run and what the viewer's keys do to it.
// Outside author mode the music plays from `from` to its end (or `to`) and
// no key but A, which turns author mode on and off, does anything. In author
// mode:
//   Space          pause / resume (at the end: from the start again)
//   Left, Right    to the previous / next beat (with Shift: bar)
//   Page Up, Down  8 bars back / forward
//   Home           to the start
//   B, E           the loop's beginning / end at the current beat
//   L              no loop
//   H              overlay on / off
// and the end of the music pauses instead of ending the run. Every press
// counts, however quick, with Shift as held at that press; the four moving
// keys also move on while held.
class Transport
{
public:
    // What the frame must do.
    struct Frame
    {
        // The music was moved: the show must be pre-rolled to Position().
        bool seeked = false;
        // The run is over (the music's end or `to` outside author mode).
        bool end = false;
        // A key was pressed (the picture may have to change: the overlay, the loop).
        bool pressed = false;
    };

    // The music is not owned; it must outlive the transport.
    Transport(morv::audio::IAudioStream &music, const TransportSettings &settings);

    // Moves the music to `from` and plays it. The show must be pre-rolled to
    // Position() before the first frame.
    void Start();
    // Once per frame before drawing: every key pressed since the last sample,
    // in order (null input: none), the loop, `to` and the end of the music.
    Frame Update(morv::IInputManager *input);

    // Requests from outside the window (the key editor), after Update:
    // moves the music to a position, or plays or pauses it (as Space would).
    void SeekTo(double seconds, Frame &frame);
    void SetPlaying(bool playing, Frame &frame);

    // The tempo of a show that replaces the one playing (a reloaded
    // "kelvane.demo"); the seek keys move by its beats from now on.
    void SetTempo(float tempo);

    bool Author() const { return author_; }
    bool Paused() const { return paused_; }
    bool HudVisible() const { return author_ ? hudVisible_ : hud_; }
    // Music position after the last Start or Update, in seconds.
    float Position() const { return position_; }
    // The loop's beginning and end in seconds; negative when not set.
    double LoopBegin() const { return loopBegin_; }
    double LoopEnd() const { return loopEnd_; }
    // Both ends set: the music loops between them.
    bool Looping() const { return loopBegin_ >= 0.0 && loopEnd_ > loopBegin_; }

private:
    void HandleAuthorKey(const morv::KeyPress &press, Frame &frame);
    void ToggleAuthor(Frame &frame);
    void Seek(double seconds, Frame &frame);
    void SetLoopEnd(bool begin);
    void Resume(Frame &frame);
    bool AtEnd();
    double Beats(double seconds) const;
    double Seconds(double beats) const;

    morv::audio::IAudioStream &music_;
    float tempo_;
    double to_;
    bool hud_;
    bool author_;
    bool paused_ = false;
    bool hudVisible_ = true;
    double loopBegin_ = -1.0;
    double loopEnd_ = -1.0;
    double from_;
    float position_ = 0.0f;
    // Position at the end of the previous update, to see the loop's end crossed.
    float lastPosition_ = 0.0f;
};

} // namespace kelvane
