#include "sync/Timeline.h"

#include <algorithm>

Timeline *Timeline::s_current_ = nullptr;

Timeline::Timeline(float tempo, morv::audio::IAudioStream *stream, TrackFileReader reader)
    : bindings_(8), stream_(stream), rowsPerSecond_(tempo / 60.0f * 8.0f), store_(reader)
{
    bindings_.max_load_factor(1.0f);
    s_current_ = this;
}

Timeline::~Timeline()
{
    if (s_current_ == this)
        s_current_ = nullptr;
}

void Timeline::BindValue(const std::string &name, float *target)
{
    TrackBinding binding;
    binding.target = target;
    bindings_.emplace(name, binding);
}

void Timeline::UpdateBindings(float row)
{
    for (auto &entry : bindings_)
    {
        TrackBinding &binding = entry.second;
        if (binding.track == nullptr)
            binding.track = store_.FindOrLoadTrack(entry.first.c_str());
        *binding.target = RoundTrackValue(EvaluateTrack(*binding.track, static_cast<double>(row)));
    }
}

std::vector<std::string> Timeline::BoundNames() const
{
    std::vector<std::string> names;
    names.reserve(bindings_.size());
    for (const auto &entry : bindings_)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}
