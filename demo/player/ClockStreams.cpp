/*
 * While playing, GetPosition adds the clock's time since the last Play or SetPosition to the
 * stored position, and Pause folds that time into it.
 */
#include "ClockStreams.h"

namespace kelvane
{

void SilentClockStream::Play()
{
    // Resetting the clock a second time would drop the time already run.
    if (playing_)
        return;
    clock_.Reset();
    playing_ = true;
}

void SilentClockStream::Pause()
{
    position_ = GetPosition();
    playing_ = false;
}

void SilentClockStream::Stop()
{
    position_ = 0.0f;
    playing_ = false;
}

float SilentClockStream::GetPosition()
{
    return playing_ ? position_ + static_cast<float>(clock_.Elapsed()) : position_;
}

void SilentClockStream::SetPosition(float seconds)
{
    position_ = seconds;
    clock_.Reset();
}

} // namespace kelvane
