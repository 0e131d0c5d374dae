#pragma once

#include <string>
#include <vector>

#include <morv/TypedValue.h>

class Scene;
class SpriteLibrary;

// A one-shot event on the music's time axis.
struct Trigger
{
    std::string name;
    // Music position in seconds at which it executes.
    float time = 0.0f;
    // "animchange" is the only action with an effect.
    std::string action;
    // Entity name in the scene; empty when not given.
    std::string target;
    // Sprite name to switch back to on revert.
    morv::TypedValue valueBefore;
    // Sprite name to switch to on execute.
    morv::TypedValue value;
    // Executed and not reverted.
    bool fired = false;
};

// The triggers of a trigger file: every key starting with "triggers" holds a
// trigger name t, described by "t.time", "t.action", "t.target", "t.value"
// and "t.valueBefore".
class TriggerList
{
public:
    // Reads the file through Engine::gCache. A listed key whose value is not
    // a string is named in the log and skipped.
    TriggerList(const std::string &fileName, SpriteLibrary &library);
    TriggerList(const TriggerList &) = delete;
    TriggerList &operator=(const TriggerList &) = delete;

    // In list order: executes every trigger whose time has come and that has
    // not fired, then reverts every fired one whose time lies after the given
    // time. Each logs "EXECUTING: name" or "REVERTING: name" on standard
    // output. "animchange" on execute makes the sprite named by value the
    // target entity's pending sprite; on revert it shows the sprite named by
    // valueBefore at once and restarts its loop. Sprites come from the group
    // of the scene's name; without a scene, entity or sprite the action does
    // nothing else.
    void Update(float time, Scene *scene);

    const std::vector<Trigger> &Triggers() const { return triggers_; }

    // Turns the log lines of Update off and on, for updates that re-run the
    // show unseen.
    void SetLogging(bool on) { logging_ = on; }
    // Every trigger back to not fired, without a log line.
    void Rewind();
    // Whether each trigger has fired, in list order.
    std::vector<bool> FiredStates() const;
    // Logs each trigger whose state differs from the one given (from
    // FiredStates), as Update would have: "EXECUTING: name" for one that has
    // fired since, "REVERTING: name" for one that no longer has.
    void LogChangesSince(const std::vector<bool> &fired) const;

private:
    SpriteLibrary &library_;
    std::vector<Trigger> triggers_;
    bool logging_ = true;
};
