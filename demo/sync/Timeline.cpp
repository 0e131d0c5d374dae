#include "sync/Timeline.h"

#include <algorithm>

Timeline *Timeline::s_current_ = nullptr;

namespace
{

void Prefetch(const void *memory)
{
#if defined(__GNUC__)
    if (memory != nullptr)
        __builtin_prefetch(memory);
#else
    (void)memory;
#endif
}

} // namespace

Timeline::Timeline(float tempo, morv::audio::IAudioStream *stream, TrackFileReader reader)
    : stream_(stream), rowsPerSecond_(tempo / 60.0f * 8.0f), store_(reader)
{
    s_current_ = this;
}

Timeline::~Timeline()
{
    if (s_current_ == this)
        s_current_ = nullptr;
}

void Timeline::BindValue(const std::string &name, float *target)
{
    // Kept in the order bound; which one of a name is first is settled by
    // the next UpdateBindings, many at a time.
    TrackBinding binding;
    binding.name = name;
    binding.target = target;
    bindings_.push_back(std::move(binding));
}

void Timeline::SettleBindings()
{
    if (settled_ == bindings_.size())
        return;
    // Whatever can fail comes first; below, nothing allocates.
    index_.Reserve(bindings_.size());
    // A name is looked up some bindings after its place in the index was
    // asked for, so that the index's memory is there when it is needed.
    constexpr size_t kAhead = 8;
    const auto nameAt = [this](size_t i) -> const std::string & { return bindings_[i].name; };
    size_t kept = settled_;
    for (size_t i = settled_; i < bindings_.size(); ++i)
    {
        if (i + kAhead < bindings_.size())
            index_.Prefetch(bindings_[i + kAhead].name);
        // The first binding of a name wins.
        if (index_.Find(bindings_[i].name, nameAt) != NameIndex::kNone)
            continue;
        if (kept != i)
            bindings_[kept] = std::move(bindings_[i]);
        index_.Add(bindings_[kept].name, kept);
        ++kept;
    }
    bindings_.erase(bindings_.begin() + static_cast<std::ptrdiff_t>(kept), bindings_.end());
    settled_ = kept;
}

void Timeline::UpdateBindings(float row)
{
    SettleBindings();
    // Played forward, each binding's segment is where it was or a little
    // after: no search, and the bindings in one array. Each binding's track
    // and keys lie elsewhere in memory; they are asked for some bindings
    // ahead (the track first, its keys once the track has arrived).
    constexpr size_t kAhead = 4;
    constexpr size_t kTrackAhead = 8;
    const size_t count = bindings_.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + kTrackAhead < count)
            Prefetch(bindings_[i + kTrackAhead].track);
        if (i + kAhead < count)
        {
            const TrackBinding &next = bindings_[i + kAhead];
            if (next.track != nullptr && next.cursor < next.track->keys.size())
                Prefetch(next.track->keys.data() + next.cursor);
        }
        TrackBinding &binding = bindings_[i];
        if (binding.track == nullptr)
        {
            // Tracks are loaded the first time: the store's index is asked
            // for a few tracks ahead.
            if (i + kAhead < bindings_.size() && bindings_[i + kAhead].track == nullptr)
                store_.Prefetch(bindings_[i + kAhead].name);
            binding.track = store_.FindOrLoadTrack(binding.name.c_str());
        }
        *binding.target = RoundTrackValue(EvaluateTrackFrom(*binding.track, static_cast<double>(row), binding.cursor));
    }
}

std::vector<std::string> Timeline::BoundNames() const
{
    std::vector<std::string> names;
    names.reserve(bindings_.size());
    for (const TrackBinding &binding : bindings_)
        names.push_back(binding.name);
    std::sort(names.begin(), names.end());
    // Bindings not yet settled may repeat a name.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}
