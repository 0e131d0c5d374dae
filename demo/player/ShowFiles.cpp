#include "ShowFiles.h"

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>

namespace kelvane
{

const std::vector<std::string> &PlayerShaderNames()
{
    static const std::vector<std::string> names = {
        "shaders/overlay_vs.glsl",         "shaders/overlay_ps.glsl",
        "shaders/layered_sprite_vs.glsl",  "shaders/layered_sprite_ps.glsl",
        "shaders/layered_particle_vs.glsl", "shaders/layered_particle_ps.glsl",
    };
    return names;
}

std::set<std::string> ShowFileNames(const morv::Configuration &demo)
{
    std::set<std::string> names = {"kelvane.demo", "kelvane.triggers"};
    names.insert(PlayerShaderNames().begin(), PlayerShaderNames().end());
    for (const char *key : {"assets", "scenes"})
    {
        morv::TypedValue value = demo.Get(key);
        if (value.GetType() == morv::TypedValue::String && !value.AsString().empty())
            names.insert(value.AsString());
    }
    // The pixel shaders that entities draw with ("s.e.shader = NAME.glsl").
    morv::TypedValue scenesName = demo.Get("scenes");
    if (scenesName.GetType() == morv::TypedValue::String && morv::Engine::gCache != nullptr)
    {
        const morv::Configuration scenes(morv::Engine::gCache->LoadString(scenesName.AsString()));
        const std::string shaderKey = ".shader";
        for (const std::string &key : scenes.ListKeys(""))
        {
            if (key.size() <= shaderKey.size() ||
                key.compare(key.size() - shaderKey.size(), shaderKey.size(), shaderKey) != 0)
                continue;
            morv::TypedValue shader = scenes.Get(key);
            if (shader.GetType() == morv::TypedValue::String && !shader.AsString().empty())
                names.insert("shaders/" + shader.AsString());
        }
    }
    morv::TypedValue assetsName = demo.Get("assets");
    if (assetsName.GetType() != morv::TypedValue::String || morv::Engine::gCache == nullptr)
        return names;
    const morv::Configuration assets(morv::Engine::gCache->LoadString(assetsName.AsString()));
    const std::string suffix = ".src";
    for (const std::string &key : assets.ListKeys("spritedef."))
    {
        if (key.size() <= suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        morv::TypedValue source = assets.Get(key);
        if (source.GetType() == morv::TypedValue::String && !source.AsString().empty())
            names.insert(source.AsString());
    }
    return names;
}

} // namespace kelvane
