#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Opening files that users hand the system (data, track and plug-in files)
// so that no FIFO, device or link out of a directory can hang a read, feed it
// without end or reach files it has no business reading.

namespace morv
{

// Opens path for reading ("rb") if it is a regular file, following symbolic
// links. The open itself never blocks, so a FIFO put in a file's place is
// refused, not waited on. Null when it cannot be opened: problem is then
// empty for a file that does not exist and otherwise says why, in a few words
// ("is a FIFO, not a regular file", "Permission denied"). size receives the
// file's size in bytes when given.
std::FILE *OpenRegularFile(const std::string &path, std::string &problem, long long *size = nullptr);

// What path is when it exists and is not a regular file after following
// links ("a FIFO", "a directory", "a character device", "a socket", "a block
// device"); empty for a regular file or a path that does not exist.
std::string NonRegularKind(const std::string &path);

// Why name, taken relative to the directory root, reaches a file outside it:
// "an absolute path", "\"..\" climbs out of it" or "a symbolic link leads out
// of it"; empty when it stays inside (a name that does not exist is judged by
// its text alone).
std::string PathOutsideRoot(const std::string &root, const std::string &name);

// Reads the whole regular file at path into bytes, refusing one larger than
// limit bytes; reads stop at the size the file had when opened. False, with
// problem set (the system's words for a missing file), when it cannot be read.
bool ReadRegularFile(const std::string &path, std::string &bytes, size_t limit, std::string &problem);

} // namespace morv
