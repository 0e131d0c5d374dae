/*
 * The mutex guards the shared state, the pending requests and the change counter. Publishing bumps
 * changes_ and notifies waiters. Each request overwrites its pending field and then calls the wake
 * hook outside the lock. Take moves the requests out, so each one reaches the loop once, and a
 * later request of the same kind replaces an earlier one not yet taken.
 */
#include "EditorLink.h"

#include <chrono>

namespace kelvane
{

void EditorLink::PublishPosition(double seconds, bool playing)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Unchanged values return early, so a paused show publishing every frame does not wake
    // waiters.
    if (seconds == state_.seconds && playing == state_.playing)
        return;
    state_.seconds = seconds;
    state_.playing = playing;
    ++changes_;
    changed_.notify_all();
}

void EditorLink::PublishShow(float tempo, double lengthSeconds, std::vector<std::string> bound,
                             std::vector<std::string> findings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (tempo == state_.tempo && lengthSeconds == state_.lengthSeconds && bound == state_.bound &&
        findings == state_.findings)
        return;
    state_.tempo = tempo;
    state_.lengthSeconds = lengthSeconds;
    state_.bound = std::move(bound);
    state_.findings = std::move(findings);
    // generation moves only here, letting readers tell a show change from a mere position change;
    // changes_ moves for both.
    ++state_.generation;
    ++changes_;
    changed_.notify_all();
}

EditorRequests EditorLink::Take()
{
    std::lock_guard<std::mutex> lock(mutex_);
    EditorRequests taken = std::move(requests_);
    // The moved-from optionals are reset explicitly, so none stays set for the next frame.
    requests_ = EditorRequests();
    return taken;
}

void EditorLink::Wake()
{
    if (wake_)
        wake_();
}

EditorShowState EditorLink::State()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void EditorLink::RequestSeek(double seconds)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.seek = seconds;
    }
    // The lock is released first, so the wake hook runs without the mutex held.
    Wake();
}

void EditorLink::RequestPlaying(bool playing)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.playing = playing;
    }
    Wake();
}

void EditorLink::RequestTracksText(const std::string &path)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.tracksText = path;
    }
    Wake();
}

uint64_t EditorLink::WaitForChange(uint64_t after, int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wakeups. A change made before the call returns at
    // once, because changes_ already differs from after.
    changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return changes_ != after; });
    return changes_;
}

uint64_t EditorLink::Changes()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
}

} // namespace kelvane
