/*
 * Converts between track file bytes and keys. ReadTrackFile checks the key count against both the
 * file's full size and the bytes actually held, decodes each key through the little-endian
 * readers, and rejects the whole file on a bad count or a row out of order. WriteTrackFile emits
 * the same layout with AppendU32 and one byte per interpolation. The three-argument overload
 * treats the held bytes as the whole file.
 */
#include "sync/TrackFile.h"

#include <cstdint>
#include <cstring>

namespace
{

// The value is built byte by byte, so the result is little-endian on any host; p must have 4
// readable bytes.
uint32_t ReadU32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t ReadI32(const unsigned char *p)
{
    const uint32_t bits = ReadU32(p);
    int32_t value;
    // memcpy reinterprets the bits without an out-of-range signed conversion: the bytes FF FF FF
    // FF give -1.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

float ReadF32(const unsigned char *p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void AppendU32(std::vector<unsigned char> &out, uint32_t bits)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(bits >> shift));
}

} // namespace

bool ReadTrackFile(const unsigned char *data, size_t size, std::vector<Keyframe> &keys, std::string &reason)
{
    return ReadTrackFile(data, size, size, keys, reason);
}

bool ReadTrackFile(const unsigned char *data, size_t size, size_t fileSize, std::vector<Keyframe> &keys,
                   std::string &reason)
{
    keys.clear();
    // fileSize feeds the message, while size keeps every read inside data; both must pass.
    if (fileSize < 4 || size < 4)
    {
        reason = "cut short: " + std::to_string(fileSize) + " bytes, the key count alone takes 4";
        return false;
    }
    const int32_t count = ReadI32(data);
    if (count < 0)
    {
        reason = "key count " + std::to_string(count) + " is negative";
        return false;
    }
    // For example, a count of 2 needs 4 + 2 * 9 = 22 bytes.
    const size_t expected = TrackFileSize(static_cast<size_t>(count));
    if (fileSize < expected || size < expected)
    {
        reason = "key count " + std::to_string(count) + " needs " + std::to_string(expected) + " bytes, the file has " +
                 std::to_string(fileSize);
        return false;
    }

    std::vector<Keyframe> read;
    read.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        // Key i starts at 4 + 9 * i, so TrackFileSize doubles as the offset: key 1 starts at byte
        // 13.
        const unsigned char *p = data + TrackFileSize(static_cast<size_t>(i));
        Keyframe key;
        key.row = ReadI32(p);
        key.value = ReadF32(p + 4);
        // The byte is read as signed, so 0xFF gives interpolation -1, one of the unnamed numbers.
        key.interpolation = static_cast<KeyInterpolation>(static_cast<signed char>(p[8]));
        // Equal rows are refused as well as falling ones, which keeps rows distinct for the binary
        // search in track evaluation.
        if (!read.empty() && key.row <= read.back().row)
        {
            reason = "key " + std::to_string(i) + " at row " + std::to_string(key.row) + " does not come after row " +
                     std::to_string(read.back().row) + " (rows must ascend)";
            return false;
        }
        read.push_back(key);
    }
    // keys stays cleared until every key has passed, so a rejected file leaves it empty.
    keys = std::move(read);
    // Bytes past the counted keys do not make the keys wrong: they play, and
    // the author hears once about the rest.
    reason.clear();
    // The surplus is measured against fileSize, so bytes the reader never kept still count: a
    // 25-byte file with 2 keys gives "3 bytes after the last of its 2 keys ignored".
    if (fileSize > expected)
    {
        const size_t extra = fileSize - expected;
        reason = std::to_string(extra) + (extra == 1 ? " byte" : " bytes") + " after the last of its " +
                 std::to_string(count) + (count == 1 ? " key" : " keys") + " ignored";
    }
    return true;
}

std::vector<unsigned char> WriteTrackFile(const std::vector<Keyframe> &keys)
{
    std::vector<unsigned char> out;
    out.reserve(TrackFileSize(keys.size()));
    AppendU32(out, static_cast<uint32_t>(keys.size()));
    for (const Keyframe &key : keys)
    {
        uint32_t bits;
        std::memcpy(&bits, &key.row, sizeof(bits));
        AppendU32(out, bits);
        std::memcpy(&bits, &key.value, sizeof(bits));
        AppendU32(out, bits);
        // Only the low byte is kept: 257 is written as 1.
        out.push_back(static_cast<unsigned char>(static_cast<int32_t>(key.interpolation)));
    }
    return out;
}
