/*
 * Collects, for each shader, the variables that show-wide values feed, and sets them each frame.
 * UniformSlots::Find sorts a compiled shader's uniforms into built-ins, renderer uniforms it
 * skips, track-driven floats and unset ones, recording the last two in the ShowUniforms. Set
 * copies current values through stored pointers, so the ShowUniforms must outlive its slots.
 */
#include "scene/ShowUniforms.h"

#include <algorithm>
#include <iterator>

namespace
{

const char *const kRendererUniforms[] = {
    "uScreenSize", "uParallaxScale", "uCameraPosition",  "uCameraScale",        "uSpriteLayer", "uSpritePosition",
    "uSpriteSize", "uSpriteScale",   "uSpriteNumFrames", "uSpriteCurrentFrame", "uTexInput",    "uSpriteAlpha",
};

} // namespace

float *ShowUniforms::TrackValue(const std::string &name)
{
    // operator[] inserts an empty pointer for a new name; the float is created once on the heap,
    // so its address stays fixed.
    std::unique_ptr<float> &value = trackValues_[name];
    if (!value)
        value = std::make_unique<float>(0.0f);
    return value.get();
}

bool ShowUniforms::IsBuiltIn(const std::string &name)
{
    return name == "uTime" || name == "uBeat" || name == "uResolution" || name == "uPremultiplied";
}

bool ShowUniforms::IsRendererUniform(const std::string &name)
{
    return std::find(std::begin(kRendererUniforms), std::end(kRendererUniforms), name) != std::end(kRendererUniforms);
}

void UniformSlots::Find(morv::gpu::IShader *shader, const std::string &file, ShowUniforms &values)
{
    if (shader == nullptr || !shader->IsCompiled())
    {
        values.complete_ = false;
        return;
    }
    for (const morv::gpu::ShaderUniformInfo &uniform : shader->GetUniforms())
    {
        const std::string &name = uniform.name;
        morv::gpu::IShaderVariable *variable = nullptr;
        if (name == "uTime" || name == "uBeat")
        {
            variable = shader->GetVariable(name);
            // Stores pointers into values, not copies, so Set reads time and beat as they stand at
            // draw time.
            floats_.emplace_back(variable, name == "uTime" ? &values.time : &values.beat);
        }
        else if (name == "uResolution")
            resolution_ = shader->GetVariable(name);
        else if (name == "uPremultiplied")
            premultiplied_ = shader->GetVariable(name);
        else if (ShowUniforms::IsRendererUniform(name))
            continue;
        else if (uniform.type == "float")
        {
            floats_.emplace_back(shader->GetVariable(name), values.TrackValue(name));
            // Any float not claimed above becomes a track value shared by every shader that reads
            // the same name.
            values.readers_[name].insert(file);
        }
        else if (values.unsetSeen_.insert({file, name}).second)
            values.unset_.push_back({file, name, uniform.type});
    }
}

void UniformSlots::Set(const ShowUniforms &values) const
{
    for (const auto &slot : floats_)
        slot.first->Set(*slot.second);
    if (resolution_ != nullptr)
        resolution_->Set(values.resolution);
    // Only the draws that want it set it, and set it back after.
    SetPremultiplied(false);
}

void UniformSlots::SetPremultiplied(bool on) const
{
    if (premultiplied_ != nullptr)
        premultiplied_->Set(on ? 1.0f : 0.0f);
}
