/*
 * Gathers the names of every data file a show reads, all below ./data. ShowFileNames starts from
 * the fixed demo and triggers files and the player's shaders, adds the assets and scenes files
 * that the demo description names, then loads those two files through the engine's cache to
 * collect the shaders that entities name and the sprite sources. ShowShaderNames filters that set
 * down to the ".glsl" files. Without the cache, only the names known without reading any file are
 * returned.
 */
#include "ShowFiles.h"

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>

namespace kelvane
{

namespace
{

bool EndsWith(const std::string &text, const std::string &end)
{
    // The text must be strictly longer than the suffix: a key that is exactly ".shader" does not
    // match, while "s.e.shader" does.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The files named by the text values of config's keys that start with
// prefix and end with suffix, each below directory.
void InsertNamedFiles(const morv::Configuration &config, const std::string &prefix, const std::string &suffix,
                      const std::string &directory, std::set<std::string> &names)
{
    for (const std::string &key : config.ListKeys(prefix))
    {
        if (!EndsWith(key, suffix))
            continue;
        morv::TypedValue value = config.Get(key);
        // Values that are not strings, and empty strings, are skipped, so a key that is set but
        // blank adds no file.
        if (value.GetType() == morv::TypedValue::String && !value.AsString().empty())
            names.insert(directory + value.AsString());
    }
}

} // namespace

const std::vector<std::string> &PlayerShaderNames()
{
    // This is a function-local static, built once on the first call and shared by every later
    // call.
    static const std::vector<std::string> names = {
        "shaders/overlay_vs.glsl",        "shaders/overlay_ps.glsl",          "shaders/layered_sprite_vs.glsl",
        "shaders/layered_sprite_ps.glsl", "shaders/layered_particle_vs.glsl", "shaders/layered_particle_ps.glsl",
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
    // Both the scenes and assets steps need the cache to read the files. Without it, the set holds
    // only the fixed names and the two file names taken from demo.
    if (scenesName.GetType() == morv::TypedValue::String && morv::Engine::gCache != nullptr)
    {
        const morv::Configuration scenes(morv::Engine::gCache->LoadString(scenesName.AsString()));
        // For example, "s.e.shader = glow.glsl" adds "shaders/glow.glsl".
        InsertNamedFiles(scenes, "", ".shader", "shaders/", names);
    }
    morv::TypedValue assetsName = demo.Get("assets");
    if (assetsName.GetType() != morv::TypedValue::String || morv::Engine::gCache == nullptr)
        return names;
    const morv::Configuration assets(morv::Engine::gCache->LoadString(assetsName.AsString()));
    // Sprite sources of "spritedef.*.src" keys are added as they stand, with no directory in
    // front.
    InsertNamedFiles(assets, "spritedef.", ".src", "", names);
    return names;
}

std::vector<std::string> ShowShaderNames(const morv::Configuration &demo)
{
    std::vector<std::string> shaders;
    for (const std::string &name : ShowFileNames(demo))
    {
        // The names come from a std::set, so the shaders come out sorted and without duplicates.
        if (EndsWith(name, ".glsl"))
            shaders.push_back(name);
    }
    return shaders;
}

} // namespace kelvane
