/*
 * Maps track names to file names and back. EncodeByte keeps A-Z, a-z, 0-9, "." and "_" and writes
 * any other byte as "-" plus two uppercase hex digits. Both encoders build on it. TrackFileName
 * wraps the full encoding in base, "_" and ".track", and DecodeTrackFileName reverses that,
 * accepting only the spelling the encoder produces.
 */
#include "sync/TrackName.h"

namespace
{

bool IsPlain(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '.' || byte == '_';
}

const char kHex[] = "0123456789ABCDEF";

// Writes the encoding of one byte into out; returns its length, 1 or 3.
int EncodeByte(unsigned char byte, char *out)
{
    if (IsPlain(byte))
    {
        out[0] = static_cast<char>(byte);
        return 1;
    }
    out[0] = '-';
    // High nibble first: the byte 0x5B gives "-5B".
    out[1] = kHex[byte >> 4];
    out[2] = kHex[byte & 15];
    return 3;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const char *EncodeTrackName(const char *text)
{
    // One buffer serves every call, which is why the next call overwrites the previous result.
    static char buffer[kMaxTrackPathLength + 1];
    size_t written = 0;
    for (const char *p = text; *p != '\0'; ++p)
    {
        char piece[3];
        const int length = EncodeByte(static_cast<unsigned char>(*p), piece);
        // Whole pieces are tested, so an escape is never split: with 258 characters written, a
        // 3-character piece stops the loop at 258.
        if (written + length > kMaxTrackPathLength)
            break;
        for (int i = 0; i < length; ++i)
            buffer[written++] = piece[i];
    }
    buffer[written] = '\0';
    return buffer;
}

std::string EncodeTrackNameFully(const std::string &text)
{
    std::string out;
    // This is only a lower bound, since each escaped byte takes 3 characters.
    out.reserve(text.size());
    for (char c : text)
    {
        char piece[3];
        out.append(piece, EncodeByte(static_cast<unsigned char>(c), piece));
    }
    return out;
}

bool TrackFileName(const std::string &base, const std::string &name, std::string &path)
{
    std::string full = base + "_" + EncodeTrackNameFully(name) + ".track";
    // The whole name, base included, is measured before path is assigned, so a refusal leaves path
    // as it was.
    if (full.size() > kMaxTrackPathLength)
        return false;
    path = std::move(full);
    return true;
}

bool DecodeTrackFileName(const std::string &base, const std::string &fileName, std::string &name)
{
    // Only '/' is taken as a directory separator.
    const size_t slash = fileName.find_last_of('/');
    const std::string file = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    const std::string prefix = base + "_";
    const std::string suffix = ".track";
    // The length test comes first, so the suffix comparison never starts before the beginning of
    // the string.
    if (file.size() < prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string encoded = file.substr(prefix.size(), file.size() - prefix.size() - suffix.size());
    std::string decoded;
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(encoded[i]);
        if (IsPlain(c))
        {
            decoded += static_cast<char>(c);
            continue;
        }
        // A "-" needs two more characters, and only uppercase hex counts, so "-5b" is refused.
        if (c != '-' || i + 2 >= encoded.size() || HexDigit(encoded[i + 1]) < 0 || HexDigit(encoded[i + 2]) < 0)
            return false;
        // For example, "-5D" gives 5 * 16 + 13 = 93, the byte "]".
        const unsigned char byte = static_cast<unsigned char>(HexDigit(encoded[i + 1]) * 16 + HexDigit(encoded[i + 2]));
        // Only one spelling of a name is a file the player opens.
        if (IsPlain(byte))
            return false;
        decoded += static_cast<char>(byte);
        // This skips the two digits; the loop's increment then moves past them.
        i += 2;
    }
    name = std::move(decoded);
    return true;
}
