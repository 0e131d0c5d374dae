#pragma once

#include <string>

namespace kelvane
{

// Replaces the file at path with bytes so that, whenever the process or the
// machine stops, the file holds either its old or its new bytes, never a
// mix: the bytes go to a new file in the same directory (a hidden name that
// editors and the file watcher take for scratch), are flushed to the disk
// and take the file's name in one rename. The file keeps its permissions.
// False with error saying why; the old file is then as it was.
bool ReplaceFileAtomically(const std::string &path, const std::string &bytes, std::string &error);

// Removes the scratch files that a process stopped in the middle of
// ReplaceFileAtomically left beside path, once they are a minute old (a
// younger one may be another process's write in flight).
void RemoveStaleScratchFiles(const std::string &path);

} // namespace kelvane
