#pragma once

#include "sync/NameIndex.h"
#include "sync/SyncTrack.h"
#include "sync/TrackStore.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace morv
{
namespace audio
{
class IAudioStream;
}
} // namespace morv

// A float that a sync track drives, and the track once it is loaded.
struct TrackBinding
{
    std::string name;
    float *target = nullptr;
    SyncTrack *track = nullptr;
    // The key the last search started at (FindTrackSpan).
    size_t cursor = 0;
};

// Turns the music into rows (8 per beat) and, once per frame, writes every
// bound track's value into its float. One exists at a time.
class Timeline
{
public:
    // Rows per second are tempo / 60 * 8. The stream is kept, not owned, and
    // may be null. Track files are read through reader. The new timeline
    // becomes Current().
    Timeline(float tempo, morv::audio::IAudioStream *stream, TrackFileReader reader = TrackFileReader());
    // Frees every track; Current() is null afterwards.
    ~Timeline();
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    // The timeline that exists now, or null.
    static Timeline *Current() { return s_current_; }

    // Drives target by the track of that name from the next UpdateBindings
    // on. The first binding of a name wins: later ones are ignored. The
    // target must outlive the timeline.
    void BindValue(const std::string &name, float *target);

    // Writes every bound track's value at the row into its target. A
    // binding's track is loaded the first time it is updated.
    void UpdateBindings(float row);

    // Rows per second at the tempo.
    float RowRate() const { return rowsPerSecond_; }

    morv::audio::IAudioStream *Stream() const { return stream_; }
    // The names of every bound track, sorted.
    std::vector<std::string> BoundNames() const;
    TrackStore &Store() { return store_; }

private:
    static Timeline *s_current_;

    // Drops the bindings since the last call whose name is bound already.
    void SettleBindings();
    // Finds the span of binding i's track at the row, the track loaded first
    // if it is not yet.
    void FindSpan(size_t i, double row);

    // What a frame reads of a binding: its target and the span its value
    // was last found in, one binding after the other.
    struct BoundSpan
    {
        TrackSpan span;
        float *target;
    };

    // In the order bound, updated in one pass every frame; found by name
    // through index_. Those from settled_ on are new: their names may repeat.
    std::vector<TrackBinding> bindings_;
    // The same bindings' spans, in the same order.
    std::vector<BoundSpan> spans_;
    size_t settled_ = 0;
    NameIndex index_;
    morv::audio::IAudioStream *stream_;
    float rowsPerSecond_;
    TrackStore store_;
};
