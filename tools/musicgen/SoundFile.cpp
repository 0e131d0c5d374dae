/*
 * Writes a stereo float buffer to disk with libsndfile: Ogg Vorbis when the path ends in ".ogg",
 * 16-bit PCM WAV otherwise. WriteSound opens the file, writes the frames in fixed blocks and
 * closes it. For Ogg it then reads the whole file back, and FixOggSerial walks it page by page,
 * setting each stream serial to 1 and recomputing each page checksum. The Ogg file is therefore
 * written twice, and the result reports the first failure met along that path.
 */
#include "SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace musicgen
{

namespace
{

// Case-sensitive, so "song.OGG" is written as WAV.
bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The CRC of an Ogg page: polynomial 0x04c11db7, not reflected, initial 0.
uint32_t OggCrc(const unsigned char *data, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= static_cast<uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// libsndfile numbers an Ogg stream at random: every page gets serial 1 and
// its CRC again, so that builds are byte for byte the same.
bool FixOggSerial(const std::string &path, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching end of file is the normal way the read stops; only a failure without eof counts as
    // an error.
    if (!in.eof() && in.fail())
    {
        error = "cannot read it back";
        return false;
    }
    auto *data = reinterpret_cast<unsigned char *>(&bytes[0]);
    size_t at = 0;
    // An Ogg page header is 27 bytes. Fewer than 27 bytes left ends the walk, and the length check
    // below then reports it.
    while (at + 27 <= bytes.size())
    {
        if (bytes.compare(at, 4, "OggS") != 0)
        {
            error = "not an Ogg page at byte " + std::to_string(at);
            return false;
        }
        // Byte 26 holds the segment count. The page size is 27 plus that many lacing bytes plus
        // the sum of their values. For example, 2 segments of 255 and 10 give 27 + 2 + 265 = 294.
        const size_t segments = data[at + 26];
        size_t size = 27 + segments;
        if (at + size > bytes.size())
            break;
        for (size_t i = 0; i < segments; ++i)
            size += data[at + 27 + i];
        if (at + size > bytes.size())
            break;
        // The serial occupies bytes 14 to 17, least significant byte first, so this stores 1.
        const unsigned char serial[4] = {1, 0, 0, 0};
        std::copy(serial, serial + 4, data + at + 14);
        // The checksum is taken over the page with its own field, bytes 22 to 25, set to zero;
        // skipping this would give a wrong value.
        std::fill(data + at + 22, data + at + 26, 0);
        const uint32_t crc = OggCrc(data + at, size);
        for (int i = 0; i < 4; ++i)
            data[at + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        at += size;
    }
    // Any bytes left over that do not form a complete page make the file invalid, and it is not
    // rewritten.
    if (at != bytes.size())
    {
        error = "its last Ogg page is cut short";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
    {
        error = "cannot write it again";
        return false;
    }
    return true;
}

} // namespace

bool WriteSound(const std::string &path, const std::vector<float> &interleaved, int sampleRate, std::string &error)
{
    const bool ogg = EndsWith(path, ".ogg");
    SF_INFO info = {};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The extension check alone chooses between the two formats.
    info.format = ogg ? SF_FORMAT_OGG | SF_FORMAT_VORBIS : SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
    {
        error = sf_strerror(nullptr);
        return false;
    }
    if (ogg)
    {
        // libsndfile's quality scale runs from 0 to 1, so 0.6 is the "quality 6 of 10" the header
        // promises.
        double quality = 0.6;
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
    }
    // Floats past full scale are clipped, not wrapped around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // In blocks: the Vorbis encoder takes what one call gives on the stack.
    const sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / 2);
    constexpr sf_count_t kBlock = 4096;
    bool written = true;
    // Stops at the first short write; the last block holds only the remaining frames.
    for (sf_count_t at = 0; written && at < frames; at += kBlock)
    {
        const sf_count_t count = std::min(kBlock, frames - at);
        written = sf_writef_float(file, interleaved.data() + 2 * at, count) == count;
    }
    if (!written)
        error = sf_strerror(file);
    // A close failure is reported only when the writes succeeded, so the earlier libsndfile error
    // text is kept when there was one.
    if (sf_close(file) != 0 && written)
    {
        error = "cannot finish the file";
        return false;
    }
    if (!written)
        return false;
    // WAV files need no rewrite; only Ogg goes through the serial and checksum fix.
    return !ogg || FixOggSerial(path, error);
}

} // namespace musicgen
