#pragma once

#include "sync/SyncTrack.h"

#include <cstddef>
#include <string>
#include <vector>

// The binary track file: a signed 32-bit little-endian key count, then per
// key its row (signed 32-bit), value (IEEE single) and interpolation (one
// signed byte), little-endian, without header or padding.

// Size in bytes of a file holding that many keys.
constexpr size_t TrackFileSize(size_t keyCount)
{
    return 4 + 9 * keyCount;
}

// Reads a whole track file. On success fills keys and returns true, with
// reason empty, or, when bytes follow the counted keys, saying so as a
// warning ("3 bytes after the last of its 2 keys ignored"). A file whose
// count is negative or larger than its size holds, or whose rows do not
// strictly ascend, is rejected whole: keys is left empty and reason says why
// in a few words ("key count -1 is negative").
bool ReadTrackFile(const unsigned char *data, size_t size, std::vector<Keyframe> &keys, std::string &reason);

// The same for a file of fileSize bytes of which data holds the first size;
// a reader may stop keeping bytes past TrackFileSize of the key count.
bool ReadTrackFile(const unsigned char *data, size_t size, size_t fileSize, std::vector<Keyframe> &keys,
                   std::string &reason);

// The file bytes of the keys. Interpolations outside a signed byte are cut
// to their low byte.
std::vector<unsigned char> WriteTrackFile(const std::vector<Keyframe> &keys);
