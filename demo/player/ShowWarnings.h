#pragma once

#include <string>

class Scene;
class ShowUniforms;
class SpriteLibrary;
class Timeline;
class TriggerList;

namespace kelvane
{

struct TrackSource;

// The parts of a built show that refer to one another by name.
struct ShowReferences
{
    Timeline *timeline = nullptr;
    const TriggerList *triggers = nullptr;
    // The file the triggers come from and its text, for line numbers.
    std::string triggersFile;
    std::string triggersText;
    // The scene triggers act on; null when the scene list has none.
    Scene *triggerScene = nullptr;
    SpriteLibrary *library = nullptr;
    // The tracks' text form when the show uses it instead of track files.
    const TrackSource *trackSource = nullptr;
    // What the show's shaders read besides the renderer's own values.
    const ShowUniforms *uniforms = nullptr;
};

// The prefix of the tracks that drive a shader uniform: "[UNIFORM] uLevel".
extern const char *const kUniformTrackPrefix;

// Names on standard error, one line each, every reference of the show that
// leads nowhere and so silently does nothing: bound tracks with no keys to
// read (they read 0), tracks that nothing binds (stale files, e.g. of another
// show), triggers with no scene to act on, triggers naming a missing entity
// or sprite, and unknown trigger actions. Returns how many lines it wrote.
int WarnAboutReferences(const ShowReferences &show);

} // namespace kelvane
