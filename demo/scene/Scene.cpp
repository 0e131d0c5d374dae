#include "scene/Scene.h"

#include "scene/LayeredSpriteRenderer.h"
#include "scene/SpriteLibrary.h"
#include "sync/Timeline.h"

#include <iostream>

#include <morv/Configuration.h>

Scene::Scene(const std::string &name, SpriteLibrary &library, const morv::Configuration &scenes, Camera *camera)
    : name_(name), camera_(camera)
{
    Timeline *timeline = Timeline::Current();
    for (const std::string &key : scenes.ListKeys(name + ".entities"))
    {
        morv::TypedValue listed = scenes.Get(key);
        if (listed.GetType() != morv::TypedValue::String)
        {
            std::cerr << "kelvane: scene \"" << name << "\": \"" << key
                      << "\" is listed as an entity but holds no name; skipped\n";
            continue;
        }
        const std::string entityName = listed.AsString();
        const std::string prefix = name + "." + entityName;

        const bool animated = scenes.Has(prefix + ".animated") && scenes.Get(prefix + ".animated").AsBool();
        const bool animatedAlpha =
            scenes.Has(prefix + ".animatedalpha") && scenes.Get(prefix + ".animatedalpha").AsBool();
        auto entity = std::make_unique<Entity>();
        if (scenes.Has(prefix + ".layer"))
            entity->layer = scenes.Get(prefix + ".layer").AsFloat();
        if (scenes.Has(prefix + ".position"))
        {
            const glm::vec2 position = scenes.Get(prefix + ".position").AsVec2();
            entity->x = position.x;
            entity->y = position.y;
        }
        if (scenes.Has(prefix + ".scale"))
            entity->scale = scenes.Get(prefix + ".scale").AsFloat();
        if (scenes.Has(prefix + ".particlerate"))
            entity->particleRate = scenes.Get(prefix + ".particlerate").AsUInt();
        const std::string spriteName = scenes.Get(prefix + ".sprite").AsString();
        entity->sprite = library.GetGroup(name)->Find(spriteName);
        if (!entity->sprite)
            std::cerr << "kelvane: scene \"" << name << "\": entity \"" << entityName << "\" shows sprite \""
                      << spriteName << "\", which group \"" << name << "\" does not have; it is not drawn\n";

        Entity *placed = entity.get();
        owned_.push_back(std::move(entity));
        entities_.Insert(entityName).first->value = placed;

        if (!timeline)
            continue;
        const std::string track = "[" + name + "] " + entityName;
        if (animated)
        {
            timeline->BindValue(track + ".x", &placed->x);
            timeline->BindValue(track + ".y", &placed->y);
            timeline->BindValue(track + ".scale", &placed->scale);
        }
        if (animatedAlpha)
            timeline->BindValue(track + ".alpha", &placed->alpha);
    }
}

Scene::~Scene() = default;

void Scene::UpdateAndDraw(float dt, LayeredSpriteRenderer &renderer)
{
    for (auto &entry : entities_)
    {
        Entity *entity = entry.value;
        if (entity->previousAlpha == 0.0f && entity->alpha > 0.0f && entity->sprite)
            entity->sprite->Restart();
        entity->previousAlpha = entity->alpha;
        if (entity->sprite && entity->sprite->Advance(dt) && entity->pendingSprite)
        {
            entity->sprite = entity->pendingSprite;
            entity->pendingSprite = nullptr;
            entity->sprite->Restart();
        }
        renderer.AddToLayer(entity);
    }
    renderer.Draw(camera_);
}

Entity *Scene::FindEntity(const std::string &name)
{
    auto found = entities_.Find(name);
    return found == entities_.end() ? nullptr : found->value;
}
