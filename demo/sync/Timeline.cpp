#include "sync/Timeline.h"

#include <cfloat>
#include <limits>

namespace
{

// Rounded to single precision; beyond its range the result is an infinity
// (a plain conversion of such a value is undefined).
float RoundToFloat(double value)
{
    if (value > FLT_MAX)
        return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

Timeline *Timeline::s_current_ = nullptr;

Timeline::Timeline(float tempo, morv::audio::IAudioStream *stream)
    : bindings_(8), stream_(stream), rowsPerSecond_(tempo / 60.0f * 8.0f)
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
        *binding.target = RoundToFloat(EvaluateTrack(*binding.track, static_cast<double>(row)));
    }
}
