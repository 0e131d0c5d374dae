/*
 * Checks the parts of a built show that name one another and logs one warning for each name that
 * leads nowhere. WarnAboutReferences runs up to three checks: uniforms that shaders read but
 * nothing sets, tracks (from the text track source when there is one, otherwise from track files
 * in the working directory), and triggers checked against the trigger scene and its sprite group.
 * Each check returns how many lines it logged, and the sum is returned. When a name is close to a
 * valid one, NearestName supplies a "did you mean" hint.
 */
#include "ShowWarnings.h"

#include "scene/NearestName.h"
#include "PlayerLog.h"
#include "TrackSource.h"
#include "scene/KeyLines.h"
#include "scene/Scene.h"
#include "scene/ShowUniforms.h"
#include "scene/SpriteLibrary.h"
#include "scene/TriggerList.h"
#include "sync/Timeline.h"
#include "sync/TrackName.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace kelvane
{

const char *const kUniformTrackPrefix = "[UNIFORM] ";

namespace
{

// The uniform a "[UNIFORM] NAME" track drives; empty for other tracks.
std::string UniformOfTrack(const std::string &track)
{
    const std::string prefix = kUniformTrackPrefix;
    // For example, "[UNIFORM] uLevel" gives "uLevel", and "camera.x" gives "". A track shorter
    // than the prefix simply fails the compare.
    return track.compare(0, prefix.size(), prefix) == 0 ? track.substr(prefix.size()) : std::string();
}

// "shaders/a.glsl" or "shaders/a.glsl and shaders/b.glsl": the shaders that read the uniform.
std::string ReadersOf(const ShowReferences &show, const std::string &uniform)
{
    std::string text;
    if (show.uniforms == nullptr)
        return text;
    auto found = show.uniforms->Readers().find(uniform);
    if (found == show.uniforms->Readers().end())
        return text;
    // One reader gives "a", two give "a and b", three give "a, b and c". The caller checks for "
    // and " to choose between "reads" and "read".
    size_t index = 0;
    for (const std::string &file : found->second)
    {
        if (index > 0)
            text += index + 1 == found->second.size() ? " and " : ", ";
        text += file;
        ++index;
    }
    return text;
}

// Why the track "[UNIFORM] NAME" that nothing binds is not used; empty
// when that cannot be known (a shader that could not be read may read it).
std::string UnusedUniformTrack(const ShowReferences &show, const std::string &uniform)
{
    // Built-in and renderer uniforms always get a reason, so their unbound tracks are reported
    // even when some shader could not be read.
    if (ShowUniforms::IsBuiltIn(uniform) || ShowUniforms::IsRendererUniform(uniform))
        return "\", which the player sets itself (\"Effects\" in docs/authoring.md); it is not used";
    // An empty result tells callers to stay silent about this track.
    if (show.uniforms != nullptr && !show.uniforms->Complete())
        return std::string();
    return "\", which no shader of the show reads as a float; it is not used";
}

// Uniforms that shaders read and nothing sets: they keep their first value.
int WarnAboutUnsetUniforms(const ShowReferences &show)
{
    if (show.uniforms == nullptr)
        return 0;
    for (const ShowUniforms::Unset &unset : show.uniforms->UnsetUniforms())
        Log(morv::Severity::Warning) << unset.shader << " reads uniform \"" << unset.name << "\" (" << unset.type
                                     << "), which nothing sets (\"" << kUniformTrackPrefix
                                     << "\" tracks drive float uniforms only); it stays 0";
    // Exactly one line is logged per unset uniform, so the count equals the lines written.
    return static_cast<int>(show.uniforms->UnsetUniforms().size());
}

// This is the scene that triggers act on. Sprites are looked up in the library group of the same
// name.
const char *const kTriggerScene = "scene2";

// "kelvane.triggers:14: " when the key has a line, else "\"kelvane.triggers\": ".
std::string Where(const ShowReferences &show, const std::string &key)
{
    // A key with no line found (a result of 0 or less) falls back to naming only the file.
    const int line = FindKeyLine(show.triggersText, key);
    if (line > 0)
        return show.triggersFile + ":" + std::to_string(line) + ": ";
    return "\"" + show.triggersFile + "\": ";
}

// The track files in the working directory, sorted, with the names they encode.
std::vector<std::pair<std::string, std::string>> TrackFiles(const std::string &base)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code error;
    // The error_code form is used so that an unreadable directory ends the loop without throwing.
    // The result is then just fewer files, or none.
    for (std::filesystem::directory_iterator entry(".", error), end; !error && entry != end; entry.increment(error))
    {
        const std::string file = entry->path().filename().string();
        std::string name;
        // Files that do not decode as tracks of this base are left out.
        if (DecodeTrackFileName(base, file, name))
            files.emplace_back(file, name);
    }
    // Sorting by file name keeps the warning order the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// " (did you mean "NAME"?)" for a track name near one the show binds that
// has no track yet (a misspelt or renamed track); empty when none is near.
std::string DidYouMean(const std::string &name, const std::vector<std::string> &bound,
                       const std::map<std::string, std::vector<Keyframe>> &tracks)
{
    std::vector<std::string> untracked;
    // Only bound names that still lack a track are offered as suggestions, so a suggested rename
    // settles both the "no track" and the "not used" warnings at once.
    for (const std::string &candidate : bound)
        if (tracks.count(candidate) == 0)
            untracked.push_back(candidate);
    const std::string nearest = NearestName(name, untracked);
    return nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)";
}

int WarnAboutTracks(const ShowReferences &show)
{
    int count = 0;
    const std::vector<std::string> bound = show.timeline->BoundNames();
    const std::set<std::string> boundSet(bound.begin(), bound.end());
    // A text track source replaces the track-file scan completely. The file branch below runs only
    // when there is no source.
    if (const TrackSource *source = show.trackSource)
    {
        // Its errors have been named instead.
        if (!source->usable)
            return 0;
        // Each bound name with no keys in the source reads 0 and gets one line.
        for (const std::string &name : bound)
        {
            if (source->keys.count(name) != 0)
                continue;
            const std::string uniform = UniformOfTrack(name);
            const std::string readers = uniform.empty() ? std::string() : ReadersOf(show, uniform);
            if (!uniform.empty())
                Log(morv::Severity::Warning)
                    << readers << (readers.find(" and ") == std::string::npos ? " reads" : " read") << " uniform \""
                    << uniform << "\", which no track \"" << name << "\" in " << source->path << " sets; it reads 0";
            else
                Log(morv::Severity::Warning) << source->path << " has no track \"" << name << "\"; it reads 0";
            ++count;
        }
        // Here the source's tracks are walked by name, with entry.second as the line number
        // printed after the path. Only tracks that nothing binds are reported.
        for (const auto &entry : source->lines)
        {
            if (boundSet.count(entry.first) != 0)
                continue;
            const std::string uniform = UniformOfTrack(entry.first);
            const std::string unused = uniform.empty() ? std::string() : UnusedUniformTrack(show, uniform);
            // A uniform track whose use cannot be known (some shader was unreadable) is skipped
            // and not counted.
            if (!uniform.empty() && unused.empty())
                continue;
            if (!uniform.empty())
                Log(morv::Severity::Warning)
                    << source->path << ":" << entry.second << ": track \"" << entry.first << "\" drives uniform \""
                    << uniform << unused << DidYouMean(entry.first, bound, source->keys);
            else
                Log(morv::Severity::Warning) << source->path << ":" << entry.second << ": track \"" << entry.first
                                             << "\" is bound by nothing in the show; it is not used"
                                             << DidYouMean(entry.first, bound, source->keys);
            ++count;
        }
        return count;
    }
    // The timeline store's base is what track names are encoded into file names with, both for the
    // scan and for the expected paths.
    const std::string &base = show.timeline->Store().Base();
    const std::vector<std::pair<std::string, std::string>> files = TrackFiles(base);
    std::set<std::string> present;
    for (const auto &file : files)
        present.insert(file.second);
    for (const std::string &name : bound)
    {
        std::string path;
        // A name too long for a file name is named when its track is loaded.
        if (present.count(name) == 0 && TrackFileName(base, name, path))
        {
            Log(morv::Severity::Warning) << "no track file for \"" << name << "\" (" << path << "); it reads 0";
            ++count;
        }
    }
    for (const auto &file : files)
    {
        // A uniform's track file that a shader which could not be read may use.
        const std::string uniform = UniformOfTrack(file.second);
        if (!uniform.empty() && UnusedUniformTrack(show, uniform).empty())
            continue;
        // The uniform check runs first, so an unknown uniform track is skipped even when nothing
        // binds it.
        if (boundSet.count(file.second) == 0)
        {
            Log(morv::Severity::Warning)
                << "track file \"" << file.first << "\" (track \"" << file.second
                << "\") is bound by nothing in the show; it is not used (left from another show? "
                   "\"synctrack compile --prune\" removes such files)";
            ++count;
        }
    }
    return count;
}

// " (did you mean "NAME"?)" for the name among names nearest to a mistyped
// one; empty when none is near.
std::string NearestOf(const std::string &name, const std::vector<std::string> &names)
{
    const std::string nearest = NearestName(name, names);
    return nearest.empty() ? std::string() : " (did you mean \"" + nearest + "\"?)";
}

// A sprite name of the trigger scene's group, or an empty text when it is one.
std::string MissingSprite(const ShowReferences &show, const morv::TypedValue &value)
{
    morv::TypedValue named = value;
    if (named.GetType() != morv::TypedValue::String)
        return named.GetType() == morv::TypedValue::Undefined ? "nothing" : named.ToString();
    // A sprite that is found gives an empty result, which callers read as "no warning".
    if (show.library->GetGroup(kTriggerScene)->Find(named.AsString()) != nullptr)
        return std::string();
    return "\"" + named.AsString() + "\"";
}

// " (did you mean "NAME"?)" for a missing sprite of the trigger scene's group.
std::string NearestSprite(const ShowReferences &show, morv::TypedValue value)
{
    if (value.GetType() != morv::TypedValue::String)
        return std::string();
    return NearestOf(value.AsString(), show.library->GetGroup(kTriggerScene)->Names());
}

int WarnAboutTriggers(const ShowReferences &show)
{
    const std::vector<Trigger> &triggers = show.triggers->Triggers();
    // With no triggers, nothing is checked, not even whether the trigger scene exists.
    if (triggers.empty())
        return 0;
    if (show.triggerScene == nullptr)
    {
        Log(morv::Severity::Warning) << "\"" << show.triggersFile << "\" has " << triggers.size()
                                     << (triggers.size() == 1 ? " trigger" : " triggers")
                                     << ", but the scene list has no \"" << kTriggerScene
                                     << "\", the scene triggers act on; they do nothing";
        // A missing trigger scene is reported in one line for all triggers, and no per-trigger
        // checks run.
        return 1;
    }
    std::vector<std::string> entities;
    for (const auto &entry : show.triggerScene->Entities())
        entities.push_back(entry.key);
    int count = 0;
    for (const Trigger &trigger : triggers)
    {
        const std::string &name = trigger.name;
        // An unknown action is reported once, and that trigger's target and sprites are not
        // checked.
        if (trigger.action != "animchange")
        {
            Log(morv::Severity::Warning) << Where(show, name + ".action") << "trigger \"" << name << "\" has action \""
                                         << trigger.action << "\"; only \"animchange\" does something, it only logs";
            ++count;
            continue;
        }
        // The target, value and valueBefore checks are independent, so one trigger can add up to
        // three lines.
        if (show.triggerScene->FindEntity(trigger.target) == nullptr)
        {
            Log(morv::Severity::Warning) << Where(show, name + ".target") << "trigger \"" << name << "\" targets \""
                                         << trigger.target << "\", but scene \"" << kTriggerScene
                                         << "\" has no such entity; it does nothing"
                                         << NearestOf(trigger.target, entities);
            ++count;
        }
        const std::string value = MissingSprite(show, trigger.value);
        if (!value.empty())
        {
            Log(morv::Severity::Warning) << Where(show, name + ".value") << "trigger \"" << name
                                         << "\" switches to sprite " << value << ", which group \"" << kTriggerScene
                                         << "\" does not have; it does nothing" << NearestSprite(show, trigger.value);
            ++count;
        }
        // Without a sprite to go back to, going back does nothing; only a wrong one is named.
        const std::string before = MissingSprite(show, trigger.valueBefore);
        // An undefined valueBefore gives "nothing" and is skipped, as the comment above explains.
        // Any other missing value is reported.
        if (!before.empty() && before != "nothing")
        {
            Log(morv::Severity::Warning) << Where(show, name + ".valueBefore") << "trigger \"" << name
                                         << "\" switches back to sprite " << before << ", which group \""
                                         << kTriggerScene << "\" does not have; going back does nothing"
                                         << NearestSprite(show, trigger.valueBefore);
            ++count;
        }
    }
    return count;
}

} // namespace

int WarnAboutReferences(const ShowReferences &show)
{
    int count = 0;
    count += WarnAboutUnsetUniforms(show);
    // Each check runs only when the parts it reads are set. The uniform check guards its own null
    // inside.
    if (show.timeline != nullptr)
        count += WarnAboutTracks(show);
    if (show.triggers != nullptr && show.library != nullptr)
        count += WarnAboutTriggers(show);
    return count;
}

} // namespace kelvane
