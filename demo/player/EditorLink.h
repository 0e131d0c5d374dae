#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelvane
{

// What the player shows, as the key editor sees it.
struct EditorShowState
{
    double seconds = 0.0;
    bool playing = false;
    float tempo = 0.0f;
    double lengthSeconds = 0.0;
    // Every track name the show binds, sorted.
    std::vector<std::string> bound;
    // The text's errors and the show's findings, one line each, as the overlay shows them.
    std::vector<std::string> findings;
    // Counts changes of bound and findings.
    uint64_t generation = 0;
};

// What the editor asked the player to do since the last frame.
struct EditorRequests
{
    std::optional<double> seek;
    std::optional<bool> playing;
    // The tracks' text that the editor has just created and named in
    // "kelvane.demo" ("data/NAME"): the show takes its tracks from it now.
    std::optional<std::string> tracksText;
};

// The meeting point of the player's frame loop (one thread) and the
// editor's server (others): the loop publishes the show's state and takes
// the editor's requests once a frame; the server reads the state and adds
// requests. Nothing waits on the loop.
class EditorLink
{
public:
    // The loop, every frame: where the music is.
    void PublishPosition(double seconds, bool playing);
    // The loop, when the show changes (a new show, new findings).
    void PublishShow(float tempo, double lengthSeconds, std::vector<std::string> bound,
                     std::vector<std::string> findings);
    // The loop, once a frame: the requests since the last call.
    EditorRequests Take();

    // What wakes the frame loop when it sleeps (a paused show with nothing
    // to draw); called after every request and by Wake. Set before the
    // server starts.
    void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }
    // Wakes the frame loop: the text was written, it has a reload to make.
    void Wake();

    EditorShowState State();
    void RequestSeek(double seconds);
    void RequestPlaying(bool playing);
    void RequestTracksText(const std::string &path);
    // Waits until the state changes after `after` (a value of Changes()) or
    // the time passes; returns Changes() then.
    uint64_t WaitForChange(uint64_t after, int milliseconds);
    uint64_t Changes();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    EditorShowState state_;
    EditorRequests requests_;
    uint64_t changes_ = 0;
    std::function<void()> wake_;
};

} // namespace kelvane
