/*
 * Builds a scene's entities from the scenes configuration and drives them each frame. The
 * constructor reads each listed entity's keys, clamps its particle rate, resolves its sprite in
 * the scene's sprite group and its look through ReadLook, and logs what it cannot use. It then
 * stores the entity in owned_ and the name map and binds its animated fields to the current
 * timeline. Update advances sprite loops and hands every mapped entity to the renderer; the public
 * update and draw methods differ only in the renderer call that follows. Entities sit behind
 * unique_ptr and are never removed, so the addresses the timeline holds stay fixed.
 */
#include "scene/Scene.h"

#include "scene/EffectPipelines.h"
#include "scene/EntityListIndex.h"
#include "scene/NearestName.h"
#include "scene/LayeredSpriteRenderer.h"
#include "scene/ParticleSystem.h"
#include "scene/SpriteLibrary.h"
#include "scene/TypedKeys.h"
#include "sync/Timeline.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include <morv/Configuration.h>
#include <morv/Engine.h>
#include <morv/Log.h>
#include <morv/Platform.h>

namespace
{

// Names the configuration in the messages below and is passed to every HasTypedKey call.
const char *const kWhere = "the scenes file";

// " (did you mean "NAME"?)" for the shader file of data/shaders nearest to
// a missing one, as the scenes file would name it; empty when none is near.
std::string NearestShader(const std::string &shader)
{
    // The shader name may carry subdirectories, so the candidates come from the directory that
    // would hold the file, not always from data/shaders itself.
    const std::filesystem::path missing = std::filesystem::path("data/shaders") / shader;
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads keep a missing or unreadable directory from throwing: the loop then
    // ends at once, names stays empty and no suggestion is made.
    for (std::filesystem::directory_iterator entry(missing.parent_path(), error), end; !error && entry != end;
         entry.increment(error))
    {
        // Only regular .glsl files are candidates; an entry whose type cannot be read is skipped.
        if (entry->is_regular_file(error) && entry->path().extension() == ".glsl")
            names.push_back(entry->path().filename().string());
    }
    // Empty when nothing is close enough; the exact match with the extension added, below,
    // overrides it either way.
    std::string nearest = kelvane::NearestName(missing.filename().string(), names);
    // "bars" for "bars.glsl".
    if (std::find(names.begin(), names.end(), missing.filename().string() + ".glsl") != names.end())
        nearest = missing.filename().string() + ".glsl";
    if (nearest.empty())
        return std::string();
    // The suggestion keeps the subdirectory the scenes file used, with forward slashes: shader
    // "fx/bars" with data/shaders/fx/bars.glsl present gives filename "bars", finds "bars.glsl" in
    // names and writes "fx/bars.glsl".
    const std::string written = (std::filesystem::path(shader).parent_path() / nearest).generic_string();
    return " (did you mean \"" + written + "\"?)";
}

// Reads how the entity is drawn: its own pixel shader, over the whole frame,
// and its blend mode. Logs what cannot be used.
void ReadLook(const morv::Configuration &scenes, const std::string &scene, const std::string &entityName,
              Entity &entity, EffectPipelines *effects)
{
    using Type = morv::TypedValue;
    // Every key of the entity sits under "scene.entity": scene "intro" and entity "logo" give
    // "intro.logo.shader".
    const std::string prefix = scene + "." + entityName;
    if (HasTypedKey(scenes, prefix + ".fullscreen", Type::Bool, kWhere))
        entity.fullscreen = scenes.Get(prefix + ".fullscreen").AsBool();
    std::string shader;
    if (HasTypedKey(scenes, prefix + ".shader", Type::String, kWhere))
        shader = scenes.Get(prefix + ".shader").AsString();
    if (HasTypedKey(scenes, prefix + ".blend", Type::String, kWhere))
    {
        const std::string blend = scenes.Get(prefix + ".blend").AsString();
        if (!ParseBlendMode(blend, entity.blend))
        {
            // The closest of the four modes; when none is close, the loop below falls back to a
            // mode the value starts with, tried in this order, so the first prefix that matches
            // wins.
            std::string nearest = kelvane::NearestName(blend, {"alpha", "add", "multiply", "screen"});
            // "additive", "multiplied", "screening": a mode's name and more.
            for (const char *mode : {"alpha", "add", "multiply", "screen"})
            {
                // compare(0, size, mode) is a prefix test; it only runs while no suggestion has
                // been found.
                if (nearest.empty() && blend.compare(0, std::string(mode).size(), mode) == 0)
                    nearest = mode;
            }
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "scene \"" << scene << "\": entity \"" << entityName << "\" blends by \"" << blend
                << "\", which is none of alpha, add, multiply and screen; it blends by alpha"
                << (nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)");
        }
    }
    // An entity has its own look when it names a shader or covers the frame; a fullscreen entity
    // without a shader still asks effects for a pipeline, with an empty file.
    const bool ownLook = !shader.empty() || entity.fullscreen;
    const std::string file = shader.empty() ? std::string() : "shaders/" + shader;
    if (ownLook && effects != nullptr)
        entity.effect = effects->Get(file, entity.fullscreen);
    // Usable means there is nothing to load, a pipeline was obtained, or no file is named; only a
    // named shader that yielded no pipeline goes on to the checks below.
    const bool usable = !ownLook || entity.effect != nullptr || file.empty();
    // The check also requires a device, like the early return further down that rests on nothing
    // being compiled without one.
    if (usable && effects != nullptr && WantsPremultiplied(entity.blend) && morv::Engine::gGraphicsDevice != nullptr &&
        !effects->ReadsPremultiplied(entity.effect))
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "scene \"" << scene << "\": entity \"" << entityName << "\" blends by " << BlendModeName(entity.blend)
            << ", but its pixel shader does not read \"uPremultiplied\": where it is not opaque it blends wrong "
               "(\"Effects\" in docs/authoring.md)";
    if (usable)
        return;
    // Without a device nothing is compiled: only a missing file is known.
    const bool exists = morv::Engine::gFilesystem != nullptr && morv::Engine::gFilesystem->Exists(file);
    // No device and the file is there: nothing has visibly failed yet, so nothing is logged and
    // shaderMissing is left as it was.
    if (morv::Engine::gGraphicsDevice == nullptr && exists)
        return;
    // Set only with a device; without one, just the missing file is reported and the entity is not
    // marked.
    entity.shaderMissing = morv::Engine::gGraphicsDevice != nullptr;
    // An existing file that failed points to the errors logged before it; a missing one gets a
    // suggestion from NearestShader.
    morv::LogLine(morv::Severity::Warning, "Kelvane")
        << "scene \"" << scene << "\": entity \"" << entityName << "\" draws with shader \"" << file << "\", which "
        << (exists ? "cannot be used (see the lines above)" : "is not in ./data") << "; it is not drawn"
        << (exists ? std::string() : NearestShader(shader));
}

} // namespace

Scene::Scene(const std::string &name, SpriteLibrary &library, const morv::Configuration &scenes, Camera *camera,
             const EntityListIndex *index, EffectPipelines *effects)
    : name_(name), camera_(camera)
{
    // Fetched once, so every entity of the scene binds to the same timeline, or none is bound.
    Timeline *timeline = Timeline::Current();
    // Either way each key's value is expected to hold an entity name; the index spares a scan of
    // the whole configuration.
    const std::vector<std::string> listed = index ? index->Keys(name) : scenes.ListKeys(name + ".entities");
    // Most often a scene name in the list that differs from its section's.
    if (listed.empty())
        morv::LogLine(morv::Severity::Warning, "Kelvane")
            << "scene \"" << name << "\" lists no entities (\"entities* = NAME\" lines in its section [" << name
            << "] of " << kWhere << ")";
    for (const std::string &key : listed)
    {
        morv::TypedValue entry = scenes.Get(key);
        // A key holding something other than a string is skipped before anything is created, so it
        // leaves no entity behind.
        if (entry.GetType() != morv::TypedValue::String)
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "scene \"" << name << "\": \"" << key << "\" is listed as an entity but holds no name; skipped";
            continue;
        }
        const std::string entityName = entry.AsString();
        const std::string prefix = name + "." + entityName;

        using Type = morv::TypedValue;
        // True only when the key exists with Bool type and holds true; a key of another type
        // counts as false.
        const bool animated =
            HasTypedKey(scenes, prefix + ".animated", Type::Bool, kWhere) && scenes.Get(prefix + ".animated").AsBool();
        const bool animatedAlpha = HasTypedKey(scenes, prefix + ".animatedalpha", Type::Bool, kWhere) &&
                                   scenes.Get(prefix + ".animatedalpha").AsBool();
        // Fields whose key is absent or of another type keep Entity's defaults.
        auto entity = std::make_unique<Entity>();
        if (HasTypedKey(scenes, prefix + ".layer", Type::Float, kWhere))
            entity->layer = scenes.Get(prefix + ".layer").AsFloat();
        if (HasTypedKey(scenes, prefix + ".position", Type::Vec2, kWhere))
        {
            const glm::vec2 position = scenes.Get(prefix + ".position").AsVec2();
            entity->x = position.x;
            entity->y = position.y;
        }
        if (HasTypedKey(scenes, prefix + ".scale", Type::Float, kWhere))
            entity->scale = scenes.Get(prefix + ".scale").AsFloat();
        if (HasTypedKey(scenes, prefix + ".particlerate", Type::UInt, kWhere))
            entity->particleRate = scenes.Get(prefix + ".particlerate").AsUInt();
        // More in one frame than the pool holds only replace that frame's own
        // particles, and a rate such as uint(-1) would stall every frame.
        if (entity->particleRate > ParticleSystem::kPoolSize)
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "\"" << prefix << ".particlerate\" in " << kWhere << " is " << entity->particleRate
                << ", more than the " << ParticleSystem::kPoolSize << " particles there can be; read as "
                << ParticleSystem::kPoolSize;
            // Clamped: a rate of 5000 is read as 2048.
            entity->particleRate = ParticleSystem::kPoolSize;
        }
        // Read before the sprite, since needsSprite below depends on the fullscreen flag this
        // sets.
        ReadLook(scenes, name, entityName, *entity, effects);
        // Read even when the key is absent; the checks below use scenes.Has, not this string, to
        // tell an absent key from a name the group lacks.
        const std::string spriteName = scenes.Get(prefix + ".sprite").AsString();
        SpriteGroup *group = library.GetGroup(name);
        entity->sprite = group->Find(spriteName);
        // Kept for Rewind, which restores it.
        entity->initialSprite = entity->sprite;
        // An effect over the whole frame may do without a sprite.
        const bool needsSprite = !entity->fullscreen || scenes.Has(prefix + ".sprite");
        // A fullscreen entity with neither key has nothing to draw, so it is marked like one whose
        // shader is missing.
        if (!needsSprite && !scenes.Has(prefix + ".shader"))
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "scene \"" << name << "\": entity \"" << entityName
                << "\" covers the frame but names neither a shader nor a sprite to draw it with; it is not drawn";
            entity->shaderMissing = true;
        }
        // The sprite key is absent here (this message) or present but unknown to the group (the
        // next one, with a suggestion); a found sprite, or a fullscreen entity without the key,
        // logs nothing.
        if (!entity->sprite && needsSprite && !scenes.Has(prefix + ".sprite"))
        {
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "scene \"" << name << "\": entity \"" << entityName << "\" names no sprite (\"" << entityName
                << ".sprite = NAME\")"
                << (scenes.Has(prefix + ".shader") ? ": its shader draws on its sprite's quad, or over the whole frame "
                                                     "with \"" +
                                                         entityName + ".fullscreen = true\""
                                                   : std::string())
                << "; it is not drawn";
        }
        else if (!entity->sprite && needsSprite)
        {
            const std::string nearest = kelvane::NearestName(spriteName, group->Names());
            morv::LogLine(morv::Severity::Warning, "Kelvane")
                << "scene \"" << name << "\": entity \"" << entityName << "\" shows sprite \"" << spriteName
                << "\", which group \"" << name << "\" does not have; it is not drawn"
                << (nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)");
        }

        // Taken before the move: moving the unique_ptr into owned_ leaves the Entity where it is,
        // so the map and the timeline bindings stay valid as owned_ grows.
        Entity *placed = entity.get();
        owned_.push_back(std::move(entity));
        // For a repeated name Insert yields the existing entry, and assigning value replaces the
        // earlier entity there while owned_ keeps it.
        entities_.Insert(entityName).first->value = placed;

        if (!timeline)
            continue;
        // Track names read "[scene] entity.field", such as "[intro] logo.x".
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

// Destroys every entity in owned_, replaced ones included, which is why any timeline bound to them
// must be gone first.
Scene::~Scene() = default;

void Scene::UpdateAndDraw(float dt, LayeredSpriteRenderer &renderer)
{
    // Update fills the renderer's layers first; Draw then draws them with the camera.
    Update(dt, renderer);
    renderer.Draw(camera_);
}

void Scene::UpdateWithoutDrawing(float dt, LayeredSpriteRenderer &renderer)
{
    Update(dt, renderer);
    // The layers filled by Update go on without a draw, so particles are still emitted.
    renderer.EmitWithoutDrawing();
}

void Scene::DrawAgain(LayeredSpriteRenderer &renderer)
{
    // Re-adds the same mapped entities Update hands over, without advancing their sprite loops.
    for (auto &entry : entities_)
        renderer.AddToLayer(entry.value);
    renderer.DrawWithoutEmitting(camera_);
}

void Scene::Rewind()
{
    // Walks owned_, not the map, so entities replaced under a repeated name are reset too.
    for (const std::unique_ptr<Entity> &entity : owned_)
    {
        entity->sprite = entity->initialSprite;
        entity->pendingSprite = nullptr;
        entity->alpha = 1.0f;
        // With previousAlpha and alpha both 1, the next Update does not take this for a fade-in
        // and restart the loop.
        entity->previousAlpha = 1.0f;
    }
}

void Scene::Update(float dt, LayeredSpriteRenderer &renderer)
{
    for (auto &entry : entities_)
    {
        Entity *entity = entry.value;
        // A fade-in: opacity was exactly 0 at the previous Update and is above 0 now, so the loop
        // starts again from its beginning.
        if (entity->previousAlpha == 0.0f && entity->alpha > 0.0f && entity->sprite)
            entity->sprite->Restart();
        entity->previousAlpha = entity->alpha;
        // A pending sprite takes over only when the current sprite's Advance returns true; an
        // entity without a sprite never switches, and the new sprite starts from its beginning.
        if (entity->sprite && entity->sprite->Advance(dt) && entity->pendingSprite)
        {
            entity->sprite = entity->pendingSprite;
            entity->pendingSprite = nullptr;
            entity->sprite->Restart();
        }
        // Every mapped entity is handed over, whatever its opacity or sprite.
        renderer.AddToLayer(entity);
    }
}

Entity *Scene::FindEntity(const std::string &name)
{
    // Only the latest entity of a repeated name is found.
    auto found = entities_.Find(name);
    return found == entities_.end() ? nullptr : found->value;
}
