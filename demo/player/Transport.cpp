#include "Transport.h"

#include <algorithm>
#include <cmath>

#include <morv/Audio.h>
#include <morv/Platform.h>

namespace kelvane
{

using morv::EKey;

namespace
{

constexpr double kBeatsPerBar = 4.0;
// A position this close to a beat counts as on it: positions come back from
// the music rounded to its samples.
constexpr double kOnBeat = 1.0e-3;

// The next boundary of a unit of beats after the position, or the one before it.
double NextBoundary(double beats, double unit)
{
    return (std::floor(beats / unit + kOnBeat) + 1.0) * unit;
}

double PreviousBoundary(double beats, double unit)
{
    return (std::ceil(beats / unit - kOnBeat) - 1.0) * unit;
}

// At no usable tempo a beat is taken to last one second.
float UsableTempo(float tempo)
{
    return tempo > 0.0f && std::isfinite(tempo) ? tempo : 60.0f;
}

} // namespace

Transport::Transport(morv::audio::IAudioStream &music, const TransportSettings &settings)
    : music_(music), tempo_(UsableTempo(settings.tempo)), to_(settings.to), hud_(settings.hud),
      author_(settings.author), from_(settings.from)
{
    if (author_ && to_ > from_)
    {
        loopBegin_ = from_;
        loopEnd_ = to_;
    }
}

void Transport::Start()
{
    if (from_ > 0.0)
        music_.SetPosition(static_cast<float>(from_));
    music_.Play();
    position_ = music_.GetPosition();
    lastPosition_ = position_;
}

void Transport::SetTempo(float tempo)
{
    tempo_ = UsableTempo(tempo);
}

Transport::Frame Transport::Update(morv::IInputManager *input)
{
    Frame frame;
    // Every press since the last update, in order: four quick presses of
    // Right are four beats, and Shift counts as it was held at each press.
    morv::KeyPress press{EKey::NoKey};
    while (input != nullptr && input->TakeKeyPress(press))
    {
        // A key held moves on and on; it does not switch anything on and off again.
        const bool moves = press.key == EKey::Left || press.key == EKey::Right || press.key == EKey::PageUp ||
                           press.key == EKey::PageDown;
        if (press.repeat && !moves)
            continue;
        frame.pressed = true;
        if (press.key == EKey::A)
            ToggleAuthor(frame);
        else if (author_)
            HandleAuthorKey(press, frame);
    }
    if (frame.end)
        return frame;

    position_ = music_.GetPosition();
    if (author_ && !paused_ && Looping())
    {
        // From its end too: E on a beat and play leaves the music right there.
        const bool crossed = lastPosition_ <= loopEnd_ && position_ >= loopEnd_ && position_ > lastPosition_;
        const bool ended = !music_.IsPlaying() && lastPosition_ <= loopEnd_;
        if (crossed || ended)
        {
            Seek(loopBegin_, frame);
            if (!music_.IsPlaying())
                music_.Play();
        }
    }
    if (!paused_ && !music_.IsPlaying())
    {
        // The end of the music: an author stays to look at the last frame.
        if (author_)
            paused_ = true;
        else
            frame.end = true;
    }
    if (!author_ && to_ >= 0.0 && position_ >= to_)
        frame.end = true;
    lastPosition_ = position_;
    return frame;
}

void Transport::HandleAuthorKey(const morv::KeyPress &press, Frame &frame)
{
    const double beats = Beats(music_.GetPosition());
    const double unit = press.shift ? kBeatsPerBar : 1.0;
    switch (press.key)
    {
    case EKey::H:
        hudVisible_ = !hudVisible_;
        break;
    case EKey::B:
        SetLoopEnd(true);
        break;
    case EKey::E:
        SetLoopEnd(false);
        break;
    case EKey::L:
        loopBegin_ = loopEnd_ = -1.0;
        break;
    case EKey::Home:
        Seek(0.0, frame);
        break;
    case EKey::Right:
        Seek(Seconds(NextBoundary(beats, unit)), frame);
        break;
    case EKey::Left:
        Seek(Seconds(PreviousBoundary(beats, unit)), frame);
        break;
    case EKey::PageDown:
        Seek(Seconds((std::floor(beats / kBeatsPerBar + kOnBeat) + 8.0) * kBeatsPerBar), frame);
        break;
    case EKey::PageUp:
        Seek(Seconds((std::ceil(beats / kBeatsPerBar - kOnBeat) - 8.0) * kBeatsPerBar), frame);
        break;
    case EKey::Space:
        if (paused_)
            Resume(frame);
        else
        {
            music_.Pause();
            paused_ = true;
        }
        break;
    default:
        break;
    }
}

void Transport::ToggleAuthor(Frame &frame)
{
    author_ = !author_;
    if (author_)
    {
        hudVisible_ = true;
        return;
    }
    // Back to a plain run: it plays on to the end, which closes it.
    loopBegin_ = loopEnd_ = -1.0;
    if (paused_)
    {
        if (AtEnd())
            frame.end = true;
        else
        {
            music_.Play();
            paused_ = false;
        }
    }
}

void Transport::Seek(double seconds, Frame &frame)
{
    const float length = music_.GetLength();
    seconds = std::max(seconds, 0.0);
    if (length > 0.0f)
        seconds = std::min(seconds, static_cast<double>(length));
    music_.SetPosition(static_cast<float>(seconds));
    position_ = music_.GetPosition();
    lastPosition_ = position_;
    frame.seeked = true;
}

void Transport::SeekTo(double seconds, Frame &frame)
{
    Seek(seconds, frame);
}

void Transport::SetPlaying(bool playing, Frame &frame)
{
    if (playing && paused_)
        Resume(frame);
    else if (!playing && !paused_)
    {
        music_.Pause();
        paused_ = true;
    }
}

void Transport::SetLoopEnd(bool begin)
{
    const double beats = Beats(music_.GetPosition());
    if (begin)
        loopBegin_ = Seconds(std::floor(beats + kOnBeat));
    else
        loopEnd_ = Seconds(std::ceil(beats - kOnBeat));
    if (loopBegin_ >= 0.0 && loopEnd_ >= 0.0)
    {
        if (loopEnd_ < loopBegin_)
            std::swap(loopBegin_, loopEnd_);
        // Both at one beat: the loop is that beat.
        if (loopEnd_ == loopBegin_)
            loopEnd_ = Seconds(Beats(loopBegin_) + 1.0);
    }
}

void Transport::Resume(Frame &frame)
{
    if (AtEnd())
        Seek(Looping() ? loopBegin_ : 0.0, frame);
    music_.Play();
    paused_ = false;
}

bool Transport::AtEnd()
{
    const float length = music_.GetLength();
    return length > 0.0f && music_.GetPosition() >= length - 1.0e-3f;
}

double Transport::Beats(double seconds) const
{
    return seconds * tempo_ / 60.0;
}

double Transport::Seconds(double beats) const
{
    return beats * 60.0 / tempo_;
}

} // namespace kelvane
