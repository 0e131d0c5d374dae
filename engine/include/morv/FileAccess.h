#pragma once

#include <morv/Export.h>
#include <cstddef>
#include <cstdio>
#include <string>

// Opening files that users hand the system (data, track and plug-in files)
// so that no FIFO, device or link out of a directory can hang a read, feed it
// without end or reach files it has no business reading; and writing files
// so that no link shipped where a file is written leads the write elsewhere.

namespace morv
{

// Opens path for reading ("rb") if it is a regular file, following symbolic
// links. The open itself never blocks, so a FIFO put in a file's place is
// refused, not waited on. Null when it cannot be opened: problem is then
// empty for a file that does not exist and otherwise says why, in a few words
// ("is a FIFO, not a regular file", "Permission denied"). size receives the
// file's size in bytes when given.
MORV_API std::FILE *OpenRegularFile(const std::string &path, std::string &problem, long long *size = nullptr);

// What path is when it exists and is not a regular file after following
// links ("a FIFO", "a directory", "a character device", "a socket", "a block
// device"); empty for a regular file or a path that does not exist.
MORV_API std::string NonRegularKind(const std::string &path);

// Why name, taken relative to the directory root, reaches a file outside it:
// "an absolute path", "\"..\" climbs out of it" or "a symbolic link leads out
// of it"; empty when it stays inside (a name that does not exist is judged by
// its text alone).
MORV_API std::string PathOutsideRoot(const std::string &root, const std::string &name);

// Reads the whole regular file at path into bytes, refusing one larger than
// limit bytes; reads stop at the size the file had when opened. False, with
// problem set (the system's words for a missing file), when it cannot be read.
MORV_API bool ReadRegularFile(const std::string &path, std::string &bytes, size_t limit, std::string &problem);

// Data files (configuration text, the tracks' text, shader sources) are
// small: a file this large is none of them, and is refused before it is read.
constexpr size_t kMaxDataFileBytes = size_t(16) << 20;

// Reads the file that a show names, name taken relative to the directory
// root: refused without opening it when the name leads outside root
// (PathOutsideRoot), and then as ReadRegularFile refuses. False with problem
// a phrase that follows the name ("leads outside ./data (an absolute
// path)", "is a FIFO, not a regular file", "is 20 bytes, more than the 10
// read at most", "No such file or directory").
MORV_API bool ReadFileBelow(const std::string &root, const std::string &name, std::string &bytes, size_t limit,
                            std::string &problem);

// Writing. A file is written as a new file in its directory under a scratch
// name and renamed over its destination, so that a reader never sees half a
// file and a symbolic link or FIFO shipped in the destination's place is
// never written through or waited on: such a destination is refused.

// What stands at path that a written file may not replace: "a symbolic
// link", "a directory", "a FIFO", ... (the entry itself; links are not
// followed). Empty when nothing is there or a regular file.
MORV_API std::string UnwritableKind(const std::string &path);

// Creates a new, empty file beside path under a scratch name (".#NAME.XXXXXX",
// which editors and the player's file watcher take for scratch) for a writer
// to fill. Its name, or empty with problem set.
MORV_API std::string CreateScratchFile(const std::string &path, std::string &problem);

// Creates a new, empty directory beside path under a scratch name
// (".#NAME.XXXXXX"), with the permissions a new directory gets, for a writer
// to fill before it is renamed to path. Its name, or empty with problem set.
MORV_API std::string CreateScratchDirectory(const std::string &path, std::string &problem);

// Puts the filled scratch file in path's place in one rename, with the
// permissions of the file it replaces. False, with problem set and the
// scratch file removed, when something other than a regular file stands at
// path (UnwritableKind) or the rename fails.
MORV_API bool RenameScratchFile(const std::string &scratch, const std::string &path, std::string &problem);

// Replaces the file at path with bytes so that, whenever the process or the
// machine stops, it holds either its old or its new bytes: through a scratch
// file, flushed to the disk, renamed over it. False with problem saying why
// (naming path); the old file is then as it was.
MORV_API bool ReplaceFileAtomically(const std::string &path, const std::string &bytes, std::string &problem);

// Removes the scratch files beside path that a process stopped before its
// rename left, once they are a minute old (a younger one may be another
// process's write in flight).
MORV_API void RemoveStaleScratchFiles(const std::string &path);

} // namespace morv
