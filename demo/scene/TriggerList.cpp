/*
 * Reads a trigger file into a list and replays it against the music time. Each call to Update
 * executes the triggers whose time has come and reverts those the time has moved back past. The
 * fired flag is the only state between calls, and Rewind, FiredStates and LogChangesSince read or
 * reset it. Sprite changes go through the library group named after the scene.
 */
#include "scene/TriggerList.h"

#include "scene/DataText.h"
#include "scene/Scene.h"
#include "scene/SpriteLibrary.h"
#include "scene/TypedKeys.h"

#include <iostream>

#include <morv/Cache.h>
#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Log.h>

namespace
{

const std::string kAnimChange = "animchange";

// The sprite that a value names in the scene's group; null when the value is
// no string or the group lacks it.
SpriteDef *NamedSprite(SpriteLibrary &library, Scene &scene, const morv::TypedValue &value)
{
    morv::TypedValue name = value;
    if (name.GetType() != morv::TypedValue::String)
        return nullptr;
    // GetGroup creates the scene's group when it is missing, so a scene without sprites gets an
    // empty group and the lookup yields null.
    return library.GetGroup(scene.Name())->Find(name.AsString());
}

} // namespace

TriggerList::TriggerList(const std::string &fileName, SpriteLibrary &library) : library_(library)
{
    // Without a cache the text stays empty, and the list ends up with no triggers.
    std::string text = morv::Engine::gCache ? morv::Engine::gCache->LoadString(fileName) : std::string();
    const std::string binary = DataTextProblem(text);
    if (!binary.empty())
    {
        morv::LogLine(morv::Severity::Warning, "Kelvane") << "\"" << fileName << "\" " << binary << "; no triggers";
        // Clearing the text builds an empty configuration below, so a file that DataTextProblem
        // rejects yields no triggers instead of keys read from it.
        text.clear();
    }
    const morv::Configuration config(text);
    const std::string where = "\"" + fileName + "\"";
    for (const std::string &key : config.ListKeys("triggers"))
    {
        morv::TypedValue listed = config.Get(key);
        if (listed.GetType() != morv::TypedValue::String)
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "\"" << key << "\" in \"" << fileName << "\" is listed as a trigger but holds no name; skipped";
            continue;
        }
        Trigger trigger;
        trigger.name = listed.AsString();
        // Read only when present, so a trigger without a target keeps an empty name.
        if (config.Has(trigger.name + ".target"))
            trigger.target = config.Get(trigger.name + ".target").AsString();
        // Without a time of its own a trigger fires at the start, as one at time 0.
        if (HasTypedKey(config, trigger.name + ".time", morv::TypedValue::Float, where))
            trigger.time = config.Get(trigger.name + ".time").AsFloat();
        trigger.action = config.Get(trigger.name + ".action").AsString();
        trigger.value = config.Get(trigger.name + ".value");
        trigger.valueBefore = config.Get(trigger.name + ".valueBefore");
        triggers_.push_back(std::move(trigger));
    }
}

void TriggerList::Update(float time, Scene *scene)
{
    for (Trigger &trigger : triggers_)
    {
        // Executing needs time >= trigger.time and reverting needs trigger.time > time, so a
        // trigger changes at most once per call. A trigger at 5 executes on Update(6) and reverts
        // on a later Update(4).
        if (time >= trigger.time && !trigger.fired)
        {
            if (logging_)
                std::cout << "EXECUTING: " << trigger.name << std::endl;
            if (trigger.action == kAnimChange && scene)
            {
                Entity *entity = scene->FindEntity(trigger.target);
                SpriteDef *sprite = NamedSprite(library_, *scene, trigger.value);
                if (entity && sprite)
                    entity->pendingSprite = sprite;
            }
            trigger.fired = true;
        }
        if (trigger.time > time && trigger.fired)
        {
            if (logging_)
                std::cout << "REVERTING: " << trigger.name << std::endl;
            if (trigger.action == kAnimChange && scene)
            {
                Entity *entity = scene->FindEntity(trigger.target);
                SpriteDef *sprite = NamedSprite(library_, *scene, trigger.valueBefore);
                if (entity && sprite)
                {
                    // The sprite is shown at once and any pending one is cleared, so a change
                    // queued by the execute and not yet taken up cannot override the revert.
                    entity->sprite = sprite;
                    entity->pendingSprite = nullptr;
                    sprite->Restart();
                }
            }
            trigger.fired = false;
        }
    }
}

void TriggerList::Rewind()
{
    for (Trigger &trigger : triggers_)
        trigger.fired = false;
}

std::vector<bool> TriggerList::FiredStates() const
{
    std::vector<bool> fired;
    fired.reserve(triggers_.size());
    for (const Trigger &trigger : triggers_)
        fired.push_back(trigger.fired);
    return fired;
}

void TriggerList::LogChangesSince(const std::vector<bool> &fired) const
{
    for (size_t i = 0; i < triggers_.size(); ++i)
    {
        // Positions past the end of fired count as not fired: with fired {true} and two fired
        // triggers, only the second is logged, as EXECUTING.
        const bool before = i < fired.size() && fired[i];
        if (triggers_[i].fired != before)
            std::cout << (triggers_[i].fired ? "EXECUTING: " : "REVERTING: ") << triggers_[i].name << std::endl;
    }
}
