#include "sync/Timeline.h"

#include <algorithm>

Timeline *Timeline::s_current_ = nullptr;

Timeline::Timeline(float tempo, morv::audio::IAudioStream *stream, TrackFileReader reader)
    : stream_(stream), rowsPerSecond_(tempo / 60.0f * 8.0f), store_(reader)
{
    index_.max_load_factor(1.0f);
    s_current_ = this;
}

Timeline::~Timeline()
{
    if (s_current_ == this)
        s_current_ = nullptr;
}

void Timeline::BindValue(const std::string &name, float *target)
{
    if (!index_.emplace(name, bindings_.size()).second)
        return;
    TrackBinding binding;
    binding.name = name;
    binding.target = target;
    bindings_.push_back(std::move(binding));
}

void Timeline::UpdateBindings(float row)
{
    // Played forward, each binding's segment is where it was or a little
    // after: no search, and the bindings in one array.
    for (TrackBinding &binding : bindings_)
    {
        if (binding.track == nullptr)
            binding.track = store_.FindOrLoadTrack(binding.name.c_str());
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
    return names;
}
