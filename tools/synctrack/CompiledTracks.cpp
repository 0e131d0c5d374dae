/*
 * Reads a run directory's compiled per-track files and compares them with tracks compiled from
 * text. ReadCompiledTrackFiles lists the directory and keeps the entries whose names decode to a
 * track name. It reads each one's keys, or records why the file is rejected. FirstTrackDifference
 * then walks the text's tracks and the files side by side in name order and reports the first
 * mismatch, using KeysDifference for tracks present in both. TrackTextOfDemo takes the name of the
 * tracks' text from a demo description.
 */
#include "CompiledTracks.h"

#include "Numbers.h"
#include "TrackText.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace
{

// Reads the counted keys only, as the player does: a huge file costs no more than its keys.
void ReadCompiledTrackFile(const std::filesystem::path &path, CompiledTrackFile &track)
{
    std::error_code error;
    // With an error_code this does not throw; a missing path, a directory or a FIFO all end here.
    if (!std::filesystem::is_regular_file(path, error))
    {
        track.problem = "it is not a regular file";
        return;
    }
    // The size's error is checked together with the open below; fileSize is the file's full
    // length, passed to the reader beside the bytes actually read.
    const std::uintmax_t fileSize = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
    {
        track.problem = "it cannot be read";
        return;
    }
    // The first 4 bytes are the key count, little-endian; a file shorter than that is passed on
    // with what it has, for the reader to reject.
    std::string bytes(4, '\0');
    in.read(&bytes[0], 4);
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() == 4)
    {
        const uint32_t count = static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 8 |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 16 |
                               static_cast<uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
        // A negative count is rejected by the reader from its first 4 bytes.
        if (count <= 0x7fffffffu)
        {
            // Only as many bytes as TrackFileSize gives for count keys are read, and never more
            // than the file holds, so a file whose count says 10 keys reads that much however
            // large it is.
            const std::uintmax_t wanted = std::min<std::uintmax_t>(fileSize, TrackFileSize(count));
            bytes.resize(static_cast<size_t>(wanted));
            in.read(&bytes[4], static_cast<std::streamsize>(wanted - 4));
            // After a short read, bytes holds only what actually arrived.
            bytes.resize(4 + static_cast<size_t>(in.gcount()));
        }
    }
    // On rejection no partial keys are kept, and on success any earlier problem text is cleared.
    if (!ReadTrackFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                       static_cast<size_t>(fileSize), track.keys, track.problem))
        track.keys.clear();
    else
        track.problem.clear();
}

std::string RowText(int32_t row)
{
    std::string text = "row " + std::to_string(row);
    // Row 128 reads "row 128 (b16)", row 12 just "row 12".
    if (row % 8 == 0)
        text += " (b" + std::to_string(row / 8) + ")";
    return text;
}

// The key at that row as the text form writes it, or "no key".
std::string KeyAt(const std::vector<Keyframe> &keys, size_t index, int32_t row)
{
    if (index >= keys.size() || keys[index].row != row)
        return "no key";
    return FormatValue(keys[index].value) + " " + InterpolationName(keys[index].interpolation);
}

std::string KeysDifference(const std::string &name, const std::vector<Keyframe> &text,
                           const std::vector<Keyframe> &file)
{
    // Runs to the end of the longer list, so a key present on only one side is a difference.
    for (size_t i = 0; i < text.size() || i < file.size(); ++i)
    {
        const Keyframe *a = i < text.size() ? &text[i] : nullptr;
        const Keyframe *b = i < file.size() ? &file[i] : nullptr;
        if (a && b && a->row == b->row && a->value == b->value && a->interpolation == b->interpolation)
            continue;
        // The earlier row is reported, so the side whose key comes later shows "no key": a text
        // key at row 32 and a file key at row 40 give row 32 with "no key" for the file.
        const int32_t row = a && b ? std::min(a->row, b->row) : a ? a->row : b->row;
        return "track " + QuoteTrackName(name) + " " + RowText(row) + ": the text has " + KeyAt(text, i, row) +
               ", the track file " + KeyAt(file, i, row);
    }
    return std::string();
}

} // namespace

std::map<std::string, CompiledTrackFile> ReadCompiledTrackFiles(const std::string &directory, std::string &error)
{
    std::map<std::string, CompiledTrackFile> files;
    const std::string base = TrackStore().Base();
    std::error_code listError;
    // Listing stops at the first iteration error, which is returned through error; the files read
    // before it are still returned.
    for (std::filesystem::directory_iterator entry(directory, listError), end; !listError && entry != end;
         entry.increment(listError))
    {
        CompiledTrackFile track;
        track.file = entry->path().filename().string();
        std::string name;
        // Entries whose names do not decode as track files of this store's base are skipped.
        if (!DecodeTrackFileName(base, track.file, name))
            continue;
        ReadCompiledTrackFile(entry->path(), track);
        // If two file names decode to the same track, the one listed later replaces the earlier.
        files[name] = std::move(track);
    }
    error = listError ? listError.message() : std::string();
    return files;
}

std::string FirstTrackDifference(const std::map<std::string, std::vector<Keyframe>> &text,
                                 const std::map<std::string, CompiledTrackFile> &files)
{
    auto t = text.begin();
    auto f = files.begin();
    // A merge of two name-sorted maps: a name that is smaller on one side exists only on that
    // side.
    while (t != text.end() || f != files.end())
    {
        // When f is at its end, the loop condition guarantees t is not.
        if (f == files.end() || (t != text.end() && t->first < f->first))
            return "track " + QuoteTrackName(t->first) + ", which has no track file";
        if (t == text.end() || f->first < t->first)
            return "track " + QuoteTrackName(f->first) + ", which only a track file has (" + f->second.file + ")";
        // A rejected file is reported before any key comparison, since its keys were cleared when
        // it was read.
        if (!f->second.problem.empty())
            return "track " + QuoteTrackName(t->first) + ", whose track file is rejected (" + f->second.problem + ")";
        const std::string difference = KeysDifference(t->first, t->second, f->second.keys);
        if (!difference.empty())
            return difference;
        ++t;
        ++f;
    }
    return std::string();
}

std::string TrackTextOfDemo(const morv::Configuration &demo)
{
    if (!demo.Has("tracks"))
        return std::string();
    morv::TypedValue value = demo.Get("tracks");
    // A tracks entry of another type counts as naming nothing.
    return value.GetType() == morv::TypedValue::String ? value.AsString() : std::string();
}
