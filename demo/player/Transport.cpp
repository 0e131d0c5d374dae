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
    if (input != nullptr && input->IsKeyPressed(EKey::A))
        ToggleAuthor(frame);
    if (input != nullptr && author_)
        HandleAuthorKeys(*input, frame);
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

void Transport::HandleAuthorKeys(morv::IInputManager &input, Frame &frame)
{
    const bool shift = input.IsKeyDown(EKey::LeftShift) || input.IsKeyDown(EKey::RightShift);
    const double beats = Beats(music_.GetPosition());
    if (input.IsKeyPressed(EKey::H))
        hudVisible_ = !hudVisible_;
    if (input.IsKeyPressed(EKey::B))
        SetLoopEnd(true);
    if (input.IsKeyPressed(EKey::E))
        SetLoopEnd(false);
    if (input.IsKeyPressed(EKey::L))
        loopBegin_ = loopEnd_ = -1.0;

    // One move a frame; the first key in this order wins.
    if (input.IsKeyPressed(EKey::Home))
        Seek(0.0, frame);
    else if (input.IsKeyPressed(EKey::Right))
        Seek(Seconds(NextBoundary(beats, shift ? kBeatsPerBar : 1.0)), frame);
    else if (input.IsKeyPressed(EKey::Left))
        Seek(Seconds(PreviousBoundary(beats, shift ? kBeatsPerBar : 1.0)), frame);
    else if (input.IsKeyPressed(EKey::PageDown))
        Seek(Seconds((std::floor(beats / kBeatsPerBar + kOnBeat) + 8.0) * kBeatsPerBar), frame);
    else if (input.IsKeyPressed(EKey::PageUp))
        Seek(Seconds((std::ceil(beats / kBeatsPerBar - kOnBeat) - 8.0) * kBeatsPerBar), frame);

    if (input.IsKeyPressed(EKey::Space))
    {
        if (paused_)
            Resume(frame);
        else
        {
            music_.Pause();
            paused_ = true;
        }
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
