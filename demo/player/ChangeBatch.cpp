/*
 * Add keeps every changed path in a set and tracks separately which ones were reported still open.
 * TakeDue hands the whole set over once the burst has calmed, then clears both sets so that the
 * next change starts a new batch.
 */
#include "ChangeBatch.h"

namespace kelvane
{

ChangeBatch::ChangeBatch(double quietSeconds, double longestWaitSeconds)
    : quiet_(quietSeconds), longest_(longestWaitSeconds)
{}

void ChangeBatch::Add(const std::vector<FileWatcher::Change> &changes, double now)
{
    for (const FileWatcher::Change &change : changes)
    {
        // Only the change that opens an empty batch sets first_, so later changes cannot push back
        // the longest-wait limit.
        if (pending_.empty())
            first_ = now;
        pending_.insert(change.path);
        if (change.stillOpen)
            open_.insert(change.path);
        else
            open_.erase(change.path);
        last_ = now;
    }
}

std::vector<std::string> ChangeBatch::TakeDue(double now)
{
    if (pending_.empty())
        return {};
    const double calm = now - last_;
    // A file half written (an editor's save in progress) waits for its close.
    const bool overdue = now - first_ >= longest_;
    // With the defaults of 0.05 and 1.0, a last change at 10.0 with a file still open means that
    // at 10.3 calm is 0.3, which passes the quiet time but is under 1.0, so the batch keeps
    // waiting.
    if (!overdue && (calm < quiet_ || (!open_.empty() && calm < longest_)))
        return {};
    std::vector<std::string> due(pending_.begin(), pending_.end());
    pending_.clear();
    open_.clear();
    return due;
}

} // namespace kelvane
