/*
 * Looks at a file's first bytes to pick a decoder. RecogniseSound steps over any ID3v2 tags
 * (Id3v2Size) and the zero padding after them. It then tests fixed magic strings, then the formats
 * known but not played (UnsupportedFormat), and last a bare MPEG sync. FindMpegFrames serves
 * players that must look past leading bytes: it scans 0xFF bytes and keeps the first one where
 * Confirmed, through ReadMpegHeader, sees a chain of matching frame headers, each starting where
 * the previous frame's length ends.
 */
#include "SoundFormat.h"

#include <cstring>

namespace morv
{
namespace sound
{

const char *const kSupportedFormats =
    "WAV (also RF64, Wave64, BWF), AIFF, FLAC, Ogg Vorbis, Ogg Opus, MP3, WavPack, CAF and AU";

namespace
{

// True when magic's bytes, without its terminator, lie at offset at; false when they would run
// past the end, so short inputs need no separate check.
bool StartsWith(SoundBytes bytes, std::size_t at, const char *magic)
{
    std::size_t length = std::strlen(magic);
    return at + length <= bytes.size && std::memcmp(bytes.data + at, magic, length) == 0;
}

// An ID3v2 tag's whole size (header, body and footer), 0 when none starts here.
std::size_t Id3v2Size(SoundBytes bytes, std::size_t at)
{
    // Needs the 10-byte header in full; a tag cut shorter than that counts as none.
    if (!StartsWith(bytes, at, "ID3") || at + 10 > bytes.size)
        return 0;
    const unsigned char *header = bytes.data + at;
    // The version bytes may not be 0xFF and each size byte must keep its top bit clear; any other
    // header is not taken as a tag.
    if (header[3] == 0xFF || header[4] == 0xFF || (header[6] | header[7] | header[8] | header[9]) & 0x80)
        return 0;
    // The size is four 7-bit groups, high first: size bytes 0, 0, 2, 1 give 2 << 7 | 1 = 257, so
    // the tag with its header takes 267 bytes.
    std::size_t body = (std::size_t(header[6]) << 21) | (std::size_t(header[7]) << 14) | (std::size_t(header[8]) << 7) |
                       std::size_t(header[9]);
    // A footer adds another 10 bytes, only from version 4 on and only when the flag bit 0x10 is
    // set.
    bool footer = header[3] >= 4 && (header[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

// One parsed frame header; Confirmed compares version, layer and rate of successive frames to tell
// a real stream from stray sync bytes.
struct MpegFrame
{
    int version = 0;
    int layer = 0;
    int rate = 0;
    // 0 for free-format frames, whose length the header does not give.
    std::size_t length = 0;
};

// Reads the 4 bytes at p, which the caller has checked are there; false for a missing sync or any
// reserved field value.
bool ReadMpegHeader(const unsigned char *p, MpegFrame &frame)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3;     // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = 4 - ((p[1] >> 1) & 3); // 1, 2, 3; 4 is reserved
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 4 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
        return false;
    static const int kKbps[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    frame.version = version;
    frame.layer = layer;
    // The rate halves for version 2 and quarters for version 2.5: a 44100 entry gives 22050 or
    // 11025.
    frame.rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    // Versions 2 and 2.5 share the second half of the table; index 0 gives 0, the free format.
    const long bitrate = kKbps[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000L;
    const long padding = (p[2] >> 1) & 1;
    // Lengths in bytes, rounded down before the padding is added: 128000 bit/s at 44100 Hz in
    // layer 3 of version 1 gives 144 * 128000 / 44100 = 417, or 418 with padding; layer 1 counts
    // 4-byte slots.
    if (bitrate == 0)
        frame.length = 0;
    else if (layer == 1)
        frame.length = std::size_t((12 * bitrate / frame.rate + padding) * 4);
    else if (layer == 3 && !mpeg1)
        frame.length = std::size_t(72 * bitrate / frame.rate + padding);
    else
        frame.length = std::size_t(144 * bitrate / frame.rate + padding);
    return true;
}

// True when a valid header at `at` is followed by framesInARow - 1 more of the same version, layer
// and rate, each at the end of the one before.
bool Confirmed(SoundBytes bytes, std::size_t at, int framesInARow)
{
    MpegFrame first;
    if (at + 4 > bytes.size || !ReadMpegHeader(bytes.data + at, first))
        return false;
    // A free-format stream cannot be followed frame by frame: the decoder judges it.
    if (first.length == 0)
        return true;
    std::size_t next = at;
    MpegFrame frame = first;
    for (int i = 1; i < framesInARow; ++i)
    {
        next += frame.length;
        // Data ending exactly where a frame ends also confirms, but not right after the first
        // frame when three or more were asked: with framesInARow 3, a lone frame that fills the
        // rest of the data is refused.
        if (next == bytes.size)
            return i > 1 || framesInARow <= 2;
        // A later free-format frame ends the chain, since its end cannot be found.
        if (next + 4 > bytes.size || !ReadMpegHeader(bytes.data + next, frame) || frame.length == 0 ||
            frame.version != first.version || frame.layer != first.layer || frame.rate != first.rate)
            return false;
    }
    return true;
}

// Known by their first bytes, played by nothing here.
const char *UnsupportedFormat(SoundBytes bytes)
{
    // Checked at offset 4, after the box size.
    if (StartsWith(bytes, 4, "ftyp"))
        return "MP4/M4A (AAC or ALAC)";
    static const unsigned char kAsf[4] = {0x30, 0x26, 0xB2, 0x75};
    if (bytes.size >= 16 && std::memcmp(bytes.data, kAsf, 4) == 0)
        return "WMA (ASF)";
    if (StartsWith(bytes, 0, "MAC "))
        return "Monkey's Audio";
    if (StartsWith(bytes, 0, "MThd"))
        return "MIDI (notes, no recording)";
    if (StartsWith(bytes, 0, "MPCK") || StartsWith(bytes, 0, "MP+"))
        return "Musepack";
    if (StartsWith(bytes, 0, "TTA1"))
        return "TTA";
    if (StartsWith(bytes, 0, "#!AMR"))
        return "AMR";
    if (StartsWith(bytes, 0, "OFR "))
        return "OptimFROG";
    if (StartsWith(bytes, 0, ".ra\xFD"))
        return "RealAudio";
    // Sync bits with both layer bits clear; tested here because RecogniseSound's final MPEG test
    // looks only at the sync and would claim these bytes.
    if (bytes.size >= 4 && bytes.data[0] == 0xFF && (bytes.data[1] & 0xF6) == 0xF0)
        return "AAC (ADTS)";
    if (bytes.size >= 4 && bytes.data[0] == 0x0B && bytes.data[1] == 0x77)
        return "AC-3";
    return nullptr;
}

} // namespace

// Tries each 0xFF byte in turn, so a candidate that fails is passed by one byte and the next 0xFF
// is tried.
std::size_t FindMpegFrames(SoundBytes bytes, std::size_t from, int framesInARow)
{
    for (std::size_t at = from; at + 4 <= bytes.size; ++at)
    {
        // The search stops 3 bytes before the end, so any 0xFF found has a full 4-byte header
        // after it.
        const void *sync = std::memchr(bytes.data + at, 0xFF, bytes.size - 3 - at);
        if (!sync)
            break;
        at = std::size_t(static_cast<const unsigned char *>(sync) - bytes.data);
        if (Confirmed(bytes, at, framesInARow))
            return at;
    }
    // Also bytes.size when from lies within 4 bytes of the end.
    return bytes.size;
}

RecognisedSound RecogniseSound(const std::vector<unsigned char> &bytes)
{
    RecognisedSound result;
    SoundBytes all{bytes.data(), bytes.size()};
    std::size_t start = 0;
    // Tags may follow one another; each step starts at the previous tag's end.
    while (std::size_t tag = Id3v2Size(all, start))
    {
        result.tagged = true;
        // A tag claiming more than remains leaves an empty sound at the end rather than moving
        // start past the data.
        start = tag > all.size - start ? all.size : start + tag;
    }
    // Some taggers pad beyond the size they write.
    if (result.tagged)
        while (start < all.size && all.data[start] == 0)
            ++start;
    result.sound = SoundBytes{all.data + start, all.size - start};
    const SoundBytes sound = result.sound;

    // Magic strings come first; an empty or unmatched sound keeps the Unknown decoder.
    if (StartsWith(sound, 0, "OggS"))
        result.decoder = ESoundDecoder::Ogg;
    else if (StartsWith(sound, 0, "wvpk"))
        result.decoder = ESoundDecoder::WavPack;
    else if (StartsWith(sound, 0, "RIFF") || StartsWith(sound, 0, "RIFX") || StartsWith(sound, 0, "RF64") ||
             StartsWith(sound, 0, "BW64") || StartsWith(sound, 0, "riff") || StartsWith(sound, 0, "FORM") ||
             StartsWith(sound, 0, "fLaC") || StartsWith(sound, 0, "caff") || StartsWith(sound, 0, ".snd") ||
             StartsWith(sound, 0, "dns."))
        result.decoder = ESoundDecoder::Sndfile;
    else if (const char *name = UnsupportedFormat(sound))
    {
        result.decoder = ESoundDecoder::Unsupported;
        result.name = name;
    }
    // A frame header in front, even with a damaged frame behind it, is for
    // libmpg123, which finds the frames that follow; libsndfile would hand it
    // to a libmpg123 of its own that writes on standard error.
    else if (sound.size >= 2 && sound.data[0] == 0xFF && (sound.data[1] & 0xE0) == 0xE0)
        result.decoder = ESoundDecoder::Mpeg;
    return result;
}

} // namespace sound
} // namespace morv
