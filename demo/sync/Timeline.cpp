#include "sync/Timeline.h"

#include <algorithm>

Timeline *Timeline::s_current_ = nullptr;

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
    spans_.reserve(bindings_.size());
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
    // A default span holds no row: the first update finds each new one.
    for (size_t i = settled_; i < kept; ++i)
        spans_.push_back(BoundSpan{TrackSpan(), bindings_[i].target});
    settled_ = kept;
}

void Timeline::UpdateBindings(float row)
{
    SettleBindings();
    // Played forward, a binding's value stays in the span it was last found
    // in for many frames: then the frame reads the spans in one array, and
    // neither the tracks nor their keys.
    const double at = static_cast<double>(row);
    const int32_t whole = WholeTrackRow(at);
    const size_t count = spans_.size();
    BoundSpan *spans = spans_.data();
    for (size_t i = 0; i < count; ++i)
    {
        BoundSpan &bound = spans[i];
        if (!InTrackSpan(bound.span, whole))
            FindSpan(i, at);
        *bound.target = EvaluateTrackSpan(bound.span, at);
    }
}

void Timeline::FindSpan(size_t i, double row)
{
    TrackBinding &binding = bindings_[i];
    if (binding.track == nullptr)
    {
        // Tracks are loaded the first time, many at once: the store's index
        // is asked for a few tracks ahead.
        constexpr size_t kAhead = 4;
        if (i + kAhead < bindings_.size() && bindings_[i + kAhead].track == nullptr)
            store_.Prefetch(bindings_[i + kAhead].name);
        binding.track = store_.FindOrLoadTrack(binding.name.c_str());
    }
    spans_[i].span = FindTrackSpan(*binding.track, row, binding.cursor);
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
