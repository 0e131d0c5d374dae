/*
 * Writes track files for the sync tests into the working directory, at the path TrackFileName
 * gives for each name under the base ".-2Fsync-2F". WriteKeys goes through the real writer
 * WriteTrackFile, while WriteBytes and RawFile let tests build files byte by byte, damaged ones
 * included.
 */
#include "TrackDirectory.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

TrackDirectory::TrackDirectory() : run_("synctest") {}

void TrackDirectory::WriteBytes(const std::string &trackName, const std::vector<unsigned char> &bytes) const
{
    std::string file;
    // ASSERT in a void helper returns only from the helper; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(TrackFileName(".-2Fsync-2F", trackName, file));
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

void TrackDirectory::WriteKeys(const std::string &trackName, const std::vector<Keyframe> &keys) const
{
    WriteBytes(trackName, WriteTrackFile(keys));
}

namespace
{

// Little-endian: 0x01020304 is pushed as 04 03 02 01.
void PutWord(std::vector<unsigned char> &out, uint32_t bits)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(bits >> shift));
}

} // namespace

std::vector<unsigned char> RawFile(int32_t count, const std::vector<RawKey> &keys)
{
    std::vector<unsigned char> out;
    // The count is written as given, not as keys.size(), so a file's count can disagree with its
    // keys; each key then adds 9 bytes: row, value bits and one interpolation byte.
    PutWord(out, static_cast<uint32_t>(count));
    for (const RawKey &key : keys)
    {
        PutWord(out, static_cast<uint32_t>(key.row));
        uint32_t bits;
        std::memcpy(&bits, &key.value, sizeof(bits));
        PutWord(out, bits);
        out.push_back(key.interpolation);
    }
    return out;
}
