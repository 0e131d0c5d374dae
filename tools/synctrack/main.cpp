// synctrack: writes, reads and shows the player's sync track files.
//   synctrack compile SOURCE OUTDIR       one track file per track of a text source
//   synctrack dump FILE|DIR...            track files back as text
//   synctrack eval FILE ROW...            the value the player computes at each row
//   synctrack plot FILE|SOURCE [--track NAME] -o OUT.png [--rows FROM:TO] [--size WxH]
// Rows may be written as beats: b4 is row 32. The text form is in docs/tracks.md.
#include "Numbers.h"
#include "TrackPlot.h"
#include "TrackText.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace
{

int Usage()
{
    std::cerr << "usage: synctrack compile SOURCE OUTDIR\n"
                 "       synctrack dump FILE|DIR...\n"
                 "       synctrack eval FILE ROW...\n"
                 "       synctrack plot FILE|SOURCE [--track NAME] -o OUT.png [--rows FROM:TO] [--size WxH]\n"
                 "rows may be beats: b4 is row 32 (8 rows per beat)\n";
    return 2;
}

bool ReadFile(const std::string &path, std::string &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        std::cerr << "synctrack: cannot open \"" << path << "\": " << std::strerror(errno) << "\n";
        return false;
    }
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
    {
        std::cerr << "synctrack: cannot read \"" << path << "\": " << std::strerror(error) << "\n";
        return false;
    }
    return true;
}

bool WriteFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    bool ok = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = errno;
    if (file != nullptr && std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::cerr << "synctrack: cannot write \"" << path << "\": " << std::strerror(error) << "\n";
    return ok;
}

// The keys of a binary track file, read as the player reads them.
bool LoadTrackFile(const std::string &path, std::vector<Keyframe> &keys)
{
    std::string bytes;
    if (!ReadFile(path, bytes))
        return false;
    std::string reason;
    if (!ReadTrackFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), keys, reason))
    {
        std::cerr << "synctrack: track file \"" << path << "\" rejected: " << reason << "\n";
        return false;
    }
    if (!reason.empty())
        std::cerr << "synctrack: track file \"" << path << "\": " << reason << "\n";
    return true;
}

bool LoadSource(const std::string &path, std::vector<TextTrack> &tracks)
{
    std::string text;
    if (!ReadFile(path, text))
        return false;
    std::vector<std::string> errors;
    tracks = ParseTrackText(text, errors);
    for (const std::string &error : errors)
        std::cerr << "synctrack: " << path << ":" << error << "\n";
    return errors.empty();
}

int Compile(const std::string &source, const std::string &outDir)
{
    std::vector<TextTrack> tracks;
    if (!LoadSource(source, tracks))
        return 1;
    const std::string base = TrackStore().Base();
    std::vector<std::string> paths;
    bool ok = true;
    for (const TextTrack &track : tracks)
    {
        std::string file;
        if (!TrackFileName(base, track.name, file))
        {
            std::cerr << "synctrack: " << source << ":" << track.line << ": track name \"" << track.name
                      << "\" is too long: its file name would pass " << kMaxTrackPathLength << " characters\n";
            ok = false;
        }
        paths.push_back((std::filesystem::path(outDir) / file).string());
    }
    if (!ok)
        return 1;
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error)
    {
        std::cerr << "synctrack: cannot create directory \"" << outDir << "\": " << error.message() << "\n";
        return 1;
    }
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (!WriteFile(paths[i], WriteTrackFile(tracks[i].keys)))
            return 1;
    }
    return 0;
}

// The arguments, with a directory standing for every track file in it
// (they are hidden files, as their names start with a dot), sorted.
std::vector<std::string> ExpandTrackFiles(int count, char **arguments, const std::string &base)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
    {
        std::error_code error;
        if (!std::filesystem::is_directory(arguments[i], error))
        {
            files.push_back(arguments[i]);
            continue;
        }
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(arguments[i], error))
        {
            std::string name;
            if (entry.is_regular_file(error) && DecodeTrackFileName(base, entry.path().string(), name))
                found.push_back(entry.path().string());
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

int Dump(int count, char **arguments)
{
    const std::string base = TrackStore().Base();
    const std::vector<std::string> files = ExpandTrackFiles(count, arguments, base);
    int status = 0;
    bool first = true;
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::string name;
        if (!DecodeTrackFileName(base, files[i], name))
        {
            std::cerr << "synctrack: \"" << files[i] << "\" is not named like a track file (expected " << base
                      << "_NAME.track with NAME encoded)\n";
            status = 1;
            continue;
        }
        std::vector<Keyframe> keys;
        if (!LoadTrackFile(files[i], keys))
        {
            status = 1;
            continue;
        }
        for (size_t k = 0; k < keys.size(); ++k)
        {
            if (keys[k].interpolation < Hold || keys[k].interpolation > Quadratic)
                std::cerr << "synctrack: \"" << files[i] << "\": key " << k << " has interpolation "
                          << keys[k].interpolation << ", which the player evaluates as 0\n";
        }
        std::cout << (first ? "" : "\n") << FormatTrackText(name, keys);
        first = false;
    }
    return status;
}

int Eval(const std::string &file, int count, char **rows)
{
    SyncTrack track;
    if (!LoadTrackFile(file, track.keys))
        return 1;
    int status = 0;
    for (int i = 0; i < count; ++i)
    {
        double row;
        std::string error;
        if (!ReadFractionalRow(rows[i], row, error))
        {
            std::cerr << "synctrack: " << error << "\n";
            status = 1;
            continue;
        }
        // The player's row is a float.
        const float playerRow = RoundTrackValue(row);
        std::cout << FormatValue(RoundTrackValue(EvaluateTrack(track, playerRow))) << "\n";
    }
    return status;
}

int Plot(int argc, char **argv)
{
    std::string input, trackName, output;
    bool haveTrack = false;
    PlotOptions options;
    for (int i = 0; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--track" && hasValue)
        {
            trackName = argv[++i];
            haveTrack = true;
        }
        else if (arg == "-o" && hasValue)
            output = argv[++i];
        else if (arg == "--rows" && hasValue)
        {
            const std::string range = argv[++i];
            const size_t colon = range.find(':');
            std::string error;
            if (colon == std::string::npos || !ReadFractionalRow(range.substr(0, colon), options.fromRow, error) ||
                !ReadFractionalRow(range.substr(colon + 1), options.toRow, error) || !(options.toRow > options.fromRow))
            {
                std::cerr << "synctrack: --rows \"" << range << "\": expected FROM:TO with FROM below TO, like 0:128 or b0:b16\n";
                return 2;
            }
        }
        else if (arg == "--size" && hasValue)
        {
            const std::string size = argv[++i];
            if (std::sscanf(size.c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
                options.height < 64 || options.width > 8192 || options.height > 8192)
            {
                std::cerr << "synctrack: --size \"" << size << "\": expected WIDTHxHEIGHT, each 64 to 8192\n";
                return 2;
            }
        }
        else if (input.empty() && arg[0] != '-')
            input = arg;
        else
            return Usage();
    }
    if (input.empty() || output.empty())
        return Usage();

    SyncTrack track;
    std::string name;
    if (DecodeTrackFileName(TrackStore().Base(), input, name))
    {
        if (!LoadTrackFile(input, track.keys))
            return 1;
        track.name = name;
    }
    else
    {
        std::vector<TextTrack> tracks;
        if (!LoadSource(input, tracks))
            return 1;
        const TextTrack *chosen = nullptr;
        for (const TextTrack &candidate : tracks)
        {
            if ((haveTrack && candidate.name == trackName) || (!haveTrack && tracks.size() == 1))
                chosen = &candidate;
        }
        if (chosen == nullptr)
        {
            if (haveTrack)
                std::cerr << "synctrack: " << input << ": no track \"" << trackName << "\"\n";
            else
                std::cerr << "synctrack: " << input << " holds " << tracks.size()
                          << " tracks: choose one with --track NAME\n";
            return 1;
        }
        track.name = chosen->name;
        track.keys = chosen->keys;
    }

    std::string error;
    if (!PlotTrack(track, options, output, error))
    {
        std::cerr << "synctrack: cannot write \"" << output << "\": " << error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    if (command == "compile" && argc == 4)
        return Compile(argv[2], argv[3]);
    if (command == "dump" && argc >= 3)
        return Dump(argc - 2, argv + 2);
    if (command == "eval" && argc >= 4)
        return Eval(argv[2], argc - 3, argv + 3);
    if (command == "plot" && argc >= 3)
        return Plot(argc - 2, argv + 2);
    return Usage();
}
