#pragma once

#include "sync/SyncTrack.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kelvane
{

// The key editor's one store: the tracks' text file. Every edit reads the
// file as it stands, refuses to act on any other version than the one the
// edit was made against, changes only its own lines and replaces the file
// atomically (a new file beside it, renamed over it), so that the file is
// always the old or the new text. Edits are undone and redone byte for
// byte. Safe to call from several threads.
class EditorStore
{
public:
    // The outcome of an operation, in HTTP terms: 200, 400 (the edit cannot
    // be made: error says why), 409 (the text is not the version the edit
    // was made against, or does not read) or 500 (the file cannot be read
    // or written).
    struct Result
    {
        int status = 200;
        std::string version;
        std::string error;
    };

    // path: the text file, relative to the working directory
    // ("data/kelvane.tracks"). Removes the scratch files that a player killed
    // in the middle of a write left beside it.
    explicit EditorStore(std::string path);

    const std::string &Path() const { return path_; }

    // The text as it stands and its version; false with error when it cannot be read.
    bool Read(std::string &text, std::string &version, std::string &error);

    // Sets (adds or replaces) one key; version is the one the edit was made against.
    Result SetKey(const std::string &version, const std::string &track, const Keyframe &key);
    // Removes one key.
    Result RemoveKey(const std::string &version, const std::string &track, int32_t row);
    // Any edit of the text as one step: edit makes the new text from the
    // current one, or says why it cannot (a 400).
    using Edit = std::function<bool(const std::string &text, std::string &out, std::string &error)>;
    Result Change(const std::string &version, const Edit &edit) { return Apply(version, edit); }
    // Takes back the last edit of the session, or does again the last one
    // taken back. An empty version: whatever the text's version is. An edit
    // of the file from outside since then (in a text editor) ends the
    // history: the file is never overwritten with an older text.
    Result Undo(const std::string &version);
    Result Redo(const std::string &version);

    // How many edits can be undone and redone now (while the text on disk is
    // the one the history ends at).
    size_t UndoSteps(const std::string &text);
    size_t RedoSteps(const std::string &text);

    // The version of a text: changes with every byte.
    static std::string VersionOf(const std::string &text);

private:
    Result Apply(const std::string &version, const Edit &edit);
    // Undo (back) or redo.
    Result Step(const std::string &version, bool back);
    // Checks the version of the text on disk; fills text and the result's version.
    bool Current(const std::string &version, std::string &text, Result &result);
    bool Write(const std::string &text, std::string &error);

    std::mutex mutex_;
    std::string path_;
    // Each edit as the text before and after it.
    std::vector<std::pair<std::string, std::string>> undo_;
    std::vector<std::pair<std::string, std::string>> redo_;
};

} // namespace kelvane
