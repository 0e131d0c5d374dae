#pragma once

#include "scene/Entity.h"

#include <memory>
#include <string>
#include <vector>

#include <morv/OrderedHashTable.h>

namespace morv
{
class Configuration;
}

struct Camera;
class EffectPipelines;
class EntityListIndex;
class LayeredSpriteRenderer;
class SpriteLibrary;

// A named set of entities, read from the scenes configuration. For a scene s,
// every key starting with "s.entities" holds an entity name e, described by
// "s.e" + ".sprite" (a sprite of group s), ".layer" (0), ".position" (0, 0),
// ".scale" (1), ".particlerate" (0), ".animated" and ".animatedalpha" (false),
// and how it is drawn: ".shader" (a pixel shader of data/shaders instead of
// the sprite's), ".fullscreen" (false: over the whole frame, where the
// sprite may be left out) and ".blend" ("alpha", "add", "multiply", "screen").
class Scene
{
public:
    // Builds every entity and binds the tracks "[s] e.x", "[s] e.y" and
    // "[s] e.scale" of animated entities and "[s] e.alpha" of those with
    // animated alpha through Timeline::Current() (nothing is bound without a
    // timeline). A listed key whose value is not a string, and a sprite the
    // group lacks, are named in the log; the entity of the latter has no
    // sprite. An entity listed twice replaces the first in the map; the first
    // stays alive, since tracks stay bound to it. Given an index of the
    // scenes' entity lists, the scene takes its list from there instead of
    // searching the whole configuration. Entities with their own shader
    // take their pipelines from effects (without, they draw as sprites).
    Scene(const std::string &name, SpriteLibrary &library, const morv::Configuration &scenes, Camera *camera,
          const EntityListIndex *index = nullptr, EffectPipelines *effects = nullptr);
    // The entities' fields stay bound to the timeline: destroy the scene only
    // after the timeline.
    ~Scene();
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    // Restarts the sprite loop of entities that fade in, advances every sprite
    // loop by dt seconds (switching to a pending sprite at the end of a loop),
    // hands the entities to the renderer by layer and draws with the camera.
    // Entities sharing a sprite advance it once each.
    void UpdateAndDraw(float dt, LayeredSpriteRenderer &renderer);
    // The same update without drawing: the particles are still emitted, in
    // drawing order, so the state afterwards is that of UpdateAndDraw.
    void UpdateWithoutDrawing(float dt, LayeredSpriteRenderer &renderer);
    // Draws the entities as they stand, advancing and emitting nothing.
    void DrawAgain(LayeredSpriteRenderer &renderer);
    // Every entity back to its sprite at creation, with no pending sprite
    // and opacity 1 (the sprites' own loops are the library's).
    void Rewind();

    // The entity of exactly that name, or null.
    Entity *FindEntity(const std::string &name);

    const std::string &Name() const { return name_; }
    Camera *GetCamera() const { return camera_; }
    // The entities in drawing order (within a layer).
    const morv::OrderedHashTable<Entity *> &Entities() const { return entities_; }

private:
    // Advances the entities and hands them to the renderer's layers.
    void Update(float dt, LayeredSpriteRenderer &renderer);

    std::string name_;
    Camera *camera_;
    morv::OrderedHashTable<Entity *> entities_;
    // Every entity created, replaced ones included.
    std::vector<std::unique_ptr<Entity>> owned_;
};
