#pragma once

#include "FileWatcher.h"

#include <set>
#include <string>
#include <vector>

namespace kelvane
{

// Gathers the changes of a burst (an editor saving, a compile writing 30
// files) so that they are reloaded once: a batch is due when no change has
// come for the quiet time and no written file is still open, or after the
// longest wait without a change even if one is; and at the latest the
// longest wait after its first change, however many changes keep coming.
class ChangeBatch
{
public:
    explicit ChangeBatch(double quietSeconds = 0.05, double longestWaitSeconds = 1.0);

    void Add(const std::vector<FileWatcher::Change> &changes, double now);
    // The changed paths, each once and sorted, once the burst is over; empty
    // before that or when nothing changed.
    std::vector<std::string> TakeDue(double now);
    double QuietSeconds() const { return quiet_; }
    // The time of the last change added.
    double LastChange() const { return last_; }
    // Changes wait to be taken.
    bool Pending() const { return !pending_.empty(); }

private:
    double quiet_;
    double longest_;
    double last_ = 0.0;
    // The time of the batch's first change.
    double first_ = 0.0;
    std::set<std::string> pending_;
    std::set<std::string> open_;
};

} // namespace kelvane
