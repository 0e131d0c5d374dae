/*
 * Keeps the tracks' text file as the only record of the editor's edits, plus two stacks of
 * before-and-after texts for undo and redo. Each edit or undo step takes the mutex, reads the file
 * and checks its hash-based version against the caller's. It then writes the new text by atomic
 * replacement, and updates the stacks only after that write succeeded. Apply also parses the text
 * first and refuses to edit one that has problems. The stacks hold whole texts, so a step puts
 * back the exact bytes instead of reversing an edit.
 */
#include "EditorStore.h"

#include "TrackText.h"
#include "TrackTextEdit.h"
#include "scene/DataText.h"

#include <morv/FileAccess.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace kelvane
{

EditorStore::EditorStore(std::string path) : path_(std::move(path))
{
    // Left by a player killed in the middle of a write.
    morv::RemoveStaleScratchFiles(path_);
}

std::string EditorStore::VersionOf(const std::string &text)
{
    // FNV-1a: any change of the text changes it, and it costs a pass over the bytes.
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text)
    {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // The buffer holds 16 hex digits plus the terminator. %016llx pads with zeros, so every
    // version has the same length.
    char out[17];
    std::snprintf(out, sizeof(out), "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

bool EditorStore::Read(std::string &text, std::string &version, std::string &error)
{
    // As the player reads it: never a FIFO, a link out of data/ or a file of gigabytes.
    std::string problem;
    if (!ReadDataText(path_, text, problem))
    {
        // The path is put in front of the reader's problem.
        error = "cannot read " + path_ + ": " + problem;
        return false;
    }
    version = VersionOf(text);
    return true;
}

bool EditorStore::Current(const std::string &version, std::string &text, Result &result)
{
    if (!Read(text, result.version, result.error))
    {
        result.status = 500;
        return false;
    }
    // An empty version skips the comparison. On a mismatch, result.version still holds the version
    // on disk, which the message names.
    if (!version.empty() && version != result.version)
    {
        result.status = 409;
        result.error =
            path_ + " has changed since (version " + result.version + ", the edit was made on " + version + ")";
        return false;
    }
    return true;
}

bool EditorStore::Write(const std::string &text, std::string &error)
{
    return morv::ReplaceFileAtomically(path_, text, error);
}

EditorStore::Result EditorStore::Apply(const std::string &version, const Edit &edit)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Result result;
    std::string text;
    if (!Current(version, text, result))
        return result;
    // Keys are found by reading the text: a line that does not read is the author's to mend.
    std::vector<std::string> problems;
    // Only the problems are kept here; the parsed tracks are discarded. Any problem blocks every
    // edit, even one on a track that reads.
    ParseTrackText(text, problems);
    if (!problems.empty())
    {
        result.status = 409;
        result.error = path_ + ":" + problems.front() + " (mend the text, then edit here again)";
        return result;
    }
    std::string next;
    std::string error;
    // A failure of the edit itself is a 400, and nothing is written.
    if (!edit(text, next, error))
    {
        result.status = 400;
        result.error = error;
        return result;
    }
    // A failed write leaves the history as it was.
    if (!Write(next, result.error))
    {
        result.status = 500;
        return result;
    }
    // The history holds only texts that follow one another on disk.
    if (!undo_.empty() && undo_.back().second != text)
        undo_.clear();
    // Example: after edits A→B and B→C the disk holds C. If a text editor then saves D and an edit
    // makes E, the history restarts with the single pair (D, E).
    undo_.emplace_back(text, next);
    // A new edit drops whatever was taken back, so a redo can never jump over it.
    redo_.clear();
    result.version = VersionOf(next);
    return result;
}

EditorStore::Result EditorStore::SetKey(const std::string &version, const std::string &track, const Keyframe &key)
{
    return Apply(version, [&](const std::string &text, std::string &out, std::string &error) {
        return SetKeyInText(text, track, key, out, error);
    });
}

EditorStore::Result EditorStore::RemoveKey(const std::string &version, const std::string &track, int32_t row)
{
    return Apply(version, [&](const std::string &text, std::string &out, std::string &error) {
        return RemoveKeyFromText(text, track, row, out, error);
    });
}

size_t EditorStore::UndoSteps(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The count is the whole stack only while the disk text is the last edit's result; any other
    // text gives 0.
    return !undo_.empty() && undo_.back().second == text ? undo_.size() : 0;
}

size_t EditorStore::RedoSteps(const std::string &text)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // After an undo, the disk holds the before-text of redo's last pair, so that is the text that
    // must match.
    return !redo_.empty() && redo_.back().first == text ? redo_.size() : 0;
}

EditorStore::Result EditorStore::Undo(const std::string &version)
{
    return Step(version, true);
}

EditorStore::Result EditorStore::Redo(const std::string &version)
{
    return Step(version, false);
}

EditorStore::Result EditorStore::Step(const std::string &version, bool back)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Result result;
    std::string text;
    if (!Current(version, text, result))
        return result;
    // from is the stack a step is taken from and to is the one it goes onto: undo moves a pair
    // from undo_ to redo_, and redo moves one back.
    std::vector<std::pair<std::string, std::string>> &from = back ? undo_ : redo_;
    std::vector<std::pair<std::string, std::string>> &to = back ? redo_ : undo_;
    // The text on disk must be the one the step starts from.
    if (!from.empty() && (back ? from.back().second : from.back().first) != text)
    {
        // Both stacks are dropped, so no later step can write an older text over the outside
        // change.
        undo_.clear();
        redo_.clear();
        result.status = 409;
        result.error =
            path_ + (back ? " was changed outside the editor; the edits before that cannot be undone here"
                          : " was changed outside the editor; the edits taken back cannot be done again here");
        return result;
    }
    if (from.empty())
    {
        result.status = 400;
        result.error = back ? "nothing to undo" : "nothing to redo";
        return result;
    }
    // Example: with undo_ [(A,B),(B,C)] and C on disk, an undo writes B and moves (B,C) onto
    // redo_. A redo then finds B, that pair's first text, and writes C.
    const std::string &next = back ? from.back().first : from.back().second;
    if (!Write(next, result.error))
    {
        result.status = 500;
        return result;
    }
    result.version = VersionOf(next);
    // The pair is copied before pop_back, since next refers into it. After a failed write above,
    // neither stack changes.
    to.push_back(from.back());
    from.pop_back();
    return result;
}

} // namespace kelvane
