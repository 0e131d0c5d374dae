// synctrack: writes, reads and shows the player's sync track files; see
// kHelp below (synctrack --help) for its commands and options.
#include "CompiledTracks.h"
#include "Numbers.h"
#include "ShowOutline.h"
#include "TimelinePicture.h"
#include "TrackPlot.h"
#include "TrackText.h"
#include "../common/InputFile.h"
#include "../common/OptionErrors.h"
#include "../common/StandardOutput.h"
#include "../common/Version.h"

#include "sync/TrackFile.h"
#include "sync/TrackName.h"
#include "sync/TrackStore.h"

#include <morv/FileAccess.h>
#include <morv/Log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <getopt.h>
#include <iostream>
#include <iterator>
#include <map>
#include <vector>

namespace
{

// Printed to standard output by ReadOptions on -h, which then ends the run with status 0. The
// commands below keep to the statuses it lists: each returns 1 when a file cannot be read, written
// or understood, and every command-line problem goes through UsageError.
const char kHelp[] = "Usage: synctrack COMMAND [OPTION]... ARGUMENT...\n"
                     "Writes, reads and shows the player's sync track files.\n"
                     "\n"
                     "Commands:\n"
                     "  compile [--prune] SOURCE OUTDIR\n"
                     "                             write one track file per track of a text source:\n"
                     "                             an export for runs without the text\n"
                     "  dump FILE|DIR...           print track files (every one in DIR) as text\n"
                     "  eval FILE ROW...           print the value the player computes at each row\n"
                     "  plot FILE|SOURCE|RUNDIR -o OUT.png [--track=NAME] [--rows=FROM:TO]\n"
                     "       [--size=WxH]          draw one track: its curve, keys, bars and seconds;\n"
                     "                             a run directory's track (or track file) is drawn\n"
                     "                             from the text its data/kelvane.demo names\n"
                     "  timeline RUNDIR OUT.png [--size=WxH]\n"
                     "                             draw every track of a run directory as a lane,\n"
                     "                             with scene bands, fades, triggers and bars; the\n"
                     "                             tracks come from the text data/kelvane.demo names\n"
                     "                             (tracks = FILE), else from the track files\n"
                     "  name [--decode] TEXT...    print the file name of each track name, or with\n"
                     "                             --decode the track name of each file name\n"
                     "\n"
                     "Options:\n"
                     "  -o, --output=FILE          the picture to write (plot)\n"
                     "      --track=NAME           the track of a text source to plot\n"
                     "      --rows=FROM:TO         the rows to plot, like 0:128 or b0:b16\n"
                     "      --size=WxH             the picture's size in pixels, 64 to 8192 each\n"
                     "      --tempo=BPM            the tempo for plot's seconds (default 120)\n"
                     "  -d, --decode               name: from file names to track names\n"
                     "      --prune                compile: remove OUTDIR's other track files, so that\n"
                     "                             the compiled files match the source exactly\n"
                     "  -h, --help                 print this help and exit\n"
                     "  -V, --version              print the version and exit\n"
                     "  -q, --quiet                only warnings and errors on standard error\n"
                     "\n"
                     "Rows may be written as beats: b4 is row 32 (8 rows per beat). The text form\n"
                     "of tracks is described in docs/tracks.md.\n"
                     "\n"
                     "Exit status:\n"
                     "  0  success\n"
                     "  1  a file could not be read, written or understood, or the output could\n"
                     "     not be written\n"
                     "  2  the command line is wrong\n";

bool ReadFile(const std::string &path, std::string &bytes)
{
    // Callers add nothing to the log when this fails and just give up, so the reason for a failed
    // read must come from ReadInputFile itself under the "synctrack" name.
    return ReadInputFile("synctrack", path, bytes);
}

// Each file is written anew beside its name and renamed over it: a link or
// FIFO shipped under a track file's name is refused, never written through.
bool WriteFile(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::string problem;
    // The bytes are copied into a string for ReplaceFileAtomically. When it refuses or fails,
    // problem holds the reason, which is logged as the only report.
    if (morv::ReplaceFileAtomically(path, std::string(bytes.begin(), bytes.end()), problem))
        return true;
    morv::LogLine(morv::Severity::Error, "synctrack") << problem;
    return false;
}

// The keys of a binary track file, read as the player reads them.
bool LoadTrackFile(const std::string &path, std::vector<Keyframe> &keys)
{
    std::string bytes;
    if (!ReadFile(path, bytes))
        return false;
    std::string reason;
    // ReadTrackFile decides between rejection and acceptance. A non-empty reason after acceptance
    // is only a warning, and the keys are still used as read.
    if (!ReadTrackFile(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), keys, reason))
    {
        morv::LogLine(morv::Severity::Error, "synctrack") << "track file \"" << path << "\" rejected: " << reason;
        return false;
    }
    if (!reason.empty())
        morv::LogLine(morv::Severity::Warning, "synctrack") << "track file \"" << path << "\": " << reason;
    return true;
}

// Reads and parses a text source, logging each parse error as "PATH:LINE: what", since every error
// already begins with its line. tracks is filled even when errors were found, so callers must
// check the result before using them.
bool LoadSource(const std::string &path, std::vector<TextTrack> &tracks)
{
    std::string text;
    if (!ReadFile(path, text))
        return false;
    std::vector<std::string> errors;
    tracks = ParseTrackText(text, errors);
    for (const std::string &error : errors)
        morv::LogLine(morv::Severity::Error, "synctrack") << path << ":" << error;
    return errors.empty();
}

// Removes the track files of the directory that are none of the tracks: the
// compiled files then match the source exactly. Only regular files are
// removed: anything else under a track file's name is named and left.
bool Prune(const std::string &outDir, const std::vector<TextTrack> &tracks, const std::string &source)
{
    const std::string base = TrackStore().Base();
    std::vector<std::string> names;
    for (const TextTrack &track : tracks)
        names.push_back(track.name);
    // Sorted so that each directory entry can be checked with binary_search instead of a linear
    // scan.
    std::sort(names.begin(), names.end());
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    // Errors while listing end the loop and leave error set, which is checked after it. Entries
    // whose names do not decode as track files are never candidates, so other files in the
    // directory are untouched.
    for (const auto &entry : std::filesystem::directory_iterator(outDir, error))
    {
        std::string name;
        if (DecodeTrackFileName(base, entry.path().filename().string(), name) &&
            !std::binary_search(names.begin(), names.end(), name))
            stale.push_back(entry.path());
    }
    if (error)
    {
        morv::LogLine(morv::Severity::Error, "synctrack") << "cannot list \"" << outDir << "\": " << error.message();
        return false;
    }
    // Sorted so that removals and their messages come in the same order on every run, whatever
    // order the directory lists them in.
    std::sort(stale.begin(), stale.end());
    bool ok = true;
    for (const std::filesystem::path &path : stale)
    {
        const std::string kind = morv::UnwritableKind(path.string());
        // A non-empty kind means the path is not a regular file. It is reported and skipped, and
        // the loop goes on so that every such entry is named before failing.
        if (!kind.empty())
        {
            morv::LogLine(morv::Severity::Error, "synctrack")
                << "not removing \"" << path.string() << "\": it is " << kind
                << ", not a track file (--prune removes regular files only)";
            ok = false;
            continue;
        }
        // remove returns false without setting error when the file is already gone; that case is
        // not a failure. A real error stops pruning at once, leaving later stale files in place.
        if (!std::filesystem::remove(path, error) && error)
        {
            morv::LogLine(morv::Severity::Error, "synctrack")
                << "cannot remove \"" << path.string() << "\": " << error.message();
            return false;
        }
        std::cout << "removed " << path.string() << " (not a track of " << source << ")\n";
    }
    return ok;
}

int Compile(const std::string &source, const std::string &outDir, bool prune)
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
        // A name whose file name would be too long is reported, but the loop goes on so that every
        // such track is named in one run.
        if (!TrackFileName(base, track.name, file))
        {
            morv::LogLine(morv::Severity::Error, "synctrack")
                << source << ":" << track.line << ": track name \"" << track.name
                << "\" is too long: its file name would pass " << kMaxTrackPathLength << " characters";
            ok = false;
        }
        // Pushed even when TrackFileName failed, so that paths[i] stays the path of tracks[i] for
        // the write loop. Nothing is written in that case, because ok is already false.
        paths.push_back((std::filesystem::path(outDir) / file).string());
    }
    // Nothing is written unless every file can be.
    for (const std::string &path : paths)
    {
        // A non-empty kind means something other than a regular file already sits at that path,
        // such as a link or FIFO.
        const std::string kind = morv::UnwritableKind(path);
        if (kind.empty())
            continue;
        morv::LogLine(morv::Severity::Error, "synctrack")
            << "not writing \"" << path << "\": it is " << kind
            << ", not a track file; remove it if a track file belongs there";
        ok = false;
    }
    if (!ok)
        return 1;
    std::error_code error;
    // The directory is created only after every check has passed, so a refused compile leaves no
    // new directory behind.
    std::filesystem::create_directories(outDir, error);
    if (error)
    {
        morv::LogLine(morv::Severity::Error, "synctrack")
            << "cannot create directory \"" << outDir << "\": " << error.message();
        return 1;
    }
    // Each track is written in source order. The first failed write stops the run, and the files
    // written before it stay in place.
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (!WriteFile(paths[i], WriteTrackFile(tracks[i].keys)))
            return 1;
    }
    // Pruning runs only after every file was written, so a failed compile never removes anything.
    // A prune problem still makes the status 1.
    return prune && !Prune(outDir, tracks, source) ? 1 : 0;
}

// The arguments, with a directory standing for every track file in it
// (they are hidden files, as their names start with a dot), sorted.
std::vector<std::string> ExpandTrackFiles(int count, char **arguments, const std::string &base)
{
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i)
    {
        std::error_code error;
        // A path that does not exist is not a directory either. It is passed on as a file, and
        // Dump then reports it.
        if (!std::filesystem::is_directory(arguments[i], error))
        {
            files.push_back(arguments[i]);
            continue;
        }
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(arguments[i], error))
        {
            std::string name;
            // Only regular entries whose names decode as track files are taken. The error code of
            // the listing is not consulted here, so the arguments keep their order and only each
            // directory's files are sorted.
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
        // Arguments named directly may be any file, so each is checked again. A misnamed one is
        // reported and skipped while the rest are still dumped.
        if (!DecodeTrackFileName(base, files[i], name))
        {
            morv::LogLine(morv::Severity::Error, "synctrack")
                << "\"" << files[i] << "\" is not named like a track file (expected " << base
                << "_NAME.track with NAME encoded)";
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
            // Such a key is still printed; FormatTrackText shows its interpolation by number,
            // since it has no name.
            if (keys[k].interpolation < KeyInterpolation::Hold || keys[k].interpolation > KeyInterpolation::Quadratic)
                morv::LogLine(morv::Severity::Warning, "synctrack")
                    << "\"" << files[i] << "\": key " << k << " has interpolation "
                    << static_cast<int32_t>(keys[k].interpolation) << ", which the player evaluates as 0";
        }
        // Tracks are separated by one blank line with none before the first. first changes only
        // after a track is printed, so a skipped file at the start adds no leading blank line.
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
        // Rows may be fractional or written in beats: for example "b4" reads as row 32, at 8 rows
        // per beat. A bad row is reported and the remaining rows are still evaluated.
        if (!ReadFractionalRow(rows[i], row, error))
        {
            morv::LogLine(morv::Severity::Error, "synctrack") << error;
            status = 1;
            continue;
        }
        // The player's row is a float.
        const float playerRow = RoundTrackValue(row);
        // The value is rounded the same way before it is formatted, so the printed number is the
        // one the player's track value holds.
        std::cout << FormatValue(RoundTrackValue(EvaluateTrack(track, playerRow))) << "\n";
    }
    return status;
}

// The tracks' text that a run directory's data/kelvane.demo names, when it is
// there: its path, or empty (the track files are the run's tracks then).
std::string NamedTrackText(const std::filesystem::path &runDirectory)
{
    const std::string data = (runDirectory / "data").string();
    std::string text, problem;
    // Whether the read succeeded is not checked. The empty-name and existence tests below decide
    // whether a text is used.
    morv::ReadFileBelow(data, "kelvane.demo", text, morv::kMaxDataFileBytes, problem);
    const std::string named = TrackTextOfDemo(morv::Configuration(text));
    std::error_code error;
    // With no text named, or a named text that does not exist, the caller falls back to the run's
    // binary track files.
    if (named.empty() || !std::filesystem::exists(runDirectory / "data" / named, error))
        return std::string();
    // As for the player, a text outside data/ is none of the show's.
    const std::string outside = morv::PathOutsideRoot(data, named);
    // PathOutsideRoot describes how the named path escapes data/. It is empty when the path stays
    // inside.
    if (!outside.empty())
    {
        morv::LogLine(morv::Severity::Warning, "synctrack")
            << "\"kelvane.demo\" names the tracks' text \"" << named << "\", outside " << data << " (" << outside
            << "); not read";
        return std::string();
    }
    return (runDirectory / "data" / named).string();
}

// The track of that name from a text source; false, said why, when it has none.
bool TrackFromSource(const std::string &source, bool haveName, const std::string &name, SyncTrack &track,
                     const std::string &whose)
{
    std::vector<TextTrack> tracks;
    if (!LoadSource(source, tracks))
        return false;
    const TextTrack *chosen = nullptr;
    // With a name, the last track of that name is chosen if several share it. Without one, a track
    // is chosen only when the source holds exactly one track.
    for (const TextTrack &candidate : tracks)
    {
        if ((haveName && candidate.name == name) || (!haveName && tracks.size() == 1))
            chosen = &candidate;
    }
    if (chosen == nullptr)
    {
        // whose is appended to the source in the message so that a run directory's text is named
        // as the tracks the player plays. For example, a source of 3 tracks with no --track gives
        // "holds 3 tracks: choose one with --track NAME".
        if (haveName)
            morv::LogLine(morv::Severity::Error, "synctrack") << source << whose << ": no track \"" << name << "\"";
        else
            morv::LogLine(morv::Severity::Error, "synctrack")
                << source << " holds " << tracks.size() << " tracks: choose one with --track NAME";
        return false;
    }
    track.name = chosen->name;
    track.keys = chosen->keys;
    return true;
}

// A track file, a text source or a run directory's track: what the player
// plays is drawn, so a run directory's text wins over its track files.
int Plot(const std::string &input, const std::string &output, bool haveTrack, const std::string &trackName,
         const PlotOptions &options)
{
    SyncTrack track;
    std::string name;
    const std::string base = TrackStore().Base();
    std::error_code error;
    const bool runDirectory = std::filesystem::is_directory(input, error);
    // Only a path that is not a directory and whose name decodes as a track file counts as a track
    // file. That sets name to its decoded track name.
    const bool trackFile = !runDirectory && DecodeTrackFileName(base, input, name);
    if (runDirectory && !haveTrack)
        return UsageError("synctrack", "plot of a run directory takes --track NAME");
    std::filesystem::path directory =
        runDirectory ? std::filesystem::path(input) : std::filesystem::path(input).parent_path();
    // A bare file name such as "_x.track" has an empty parent, so the current directory is taken
    // as its run directory.
    if (directory.empty())
        directory = ".";
    // A text source given directly never looks for a run's named text. Only run directories and
    // track files do.
    const std::string text = runDirectory || trackFile ? NamedTrackText(directory) : std::string();
    if (!text.empty())
    {
        // For a track file its decoded name picks the track, and --track is not used; for a run
        // directory --track does.
        if (!TrackFromSource(text, true, trackFile ? name : trackName, track, " (the tracks the player plays)"))
            return 1;
        // FirstTrackDifference compares the text's keys with this one file. When loading failed,
        // problem says "see above" because LoadTrackFile has already logged the reason.
        std::map<std::string, CompiledTrackFile> file;
        if (trackFile)
            file[name].file = input;
        if (trackFile && !LoadTrackFile(input, file[name].keys))
            file[name].problem = "see above";
        const std::string difference = trackFile ? FirstTrackDifference({{name, track.keys}}, file) : std::string();
        if (!difference.empty())
            morv::LogLine(morv::Severity::Warning, "synctrack")
                << "drawn from " << text << ", which the player plays; the track file differs from it, first at "
                << difference;
    }
    else if (runDirectory || trackFile)
    {
        std::string file = input;
        // file starts as input but is overwritten with the track's file name. That name is then
        // placed in the run directory below.
        if (runDirectory && !TrackFileName(base, trackName, file))
        {
            morv::LogLine(morv::Severity::Error, "synctrack")
                << "track name \"" << trackName << "\" is too long: its file name would pass " << kMaxTrackPathLength
                << " characters";
            return 1;
        }
        if (runDirectory)
            file = (directory / file).string();
        if (!LoadTrackFile(file, track.keys))
            return 1;
        track.name = runDirectory ? trackName : name;
    }
    else if (!TrackFromSource(input, haveTrack, trackName, track, ""))
        return 1;

    std::string writeError;
    // PlotTrack reports its own failure through writeError. That message is the only one logged
    // for it.
    if (!PlotTrack(track, options, output, writeError))
    {
        morv::LogLine(morv::Severity::Error, "synctrack") << "cannot write \"" << output << "\": " << writeError;
        return 1;
    }
    return 0;
}

int Timeline(const std::string &runDirectory, const std::string &output, int width, int height)
{
    std::error_code error;
    if (!std::filesystem::is_directory(runDirectory, error))
    {
        morv::LogLine(morv::Severity::Error, "synctrack") << "\"" << runDirectory << "\" is not a directory";
        return 1;
    }
    std::vector<std::string> problems, notes;
    // notes are logged as warnings and problems as errors. Neither stops the picture from being
    // drawn.
    const ShowOutline show = ReadShowOutline(runDirectory, problems, notes);
    for (const std::string &note : notes)
        morv::LogLine(morv::Severity::Warning, "synctrack") << note;
    for (const std::string &problem : problems)
        morv::LogLine(morv::Severity::Error, "synctrack") << problem;
    std::string writeError;
    if (!DrawTimeline(show, "Timeline of " + runDirectory, width, height, output, writeError))
    {
        morv::LogLine(morv::Severity::Error, "synctrack") << "cannot write \"" << output << "\": " << writeError;
        return 1;
    }
    // The picture is written even when problems were found, but the status is then 1.
    return problems.empty() ? 0 : 1;
}

// synctrack name: the file name of each track name, or the reverse.
int Name(const std::vector<std::string> &texts, bool decode)
{
    const std::string base = TrackStore().Base();
    int status = 0;
    for (const std::string &text : texts)
    {
        std::string out;
        // Encoding fails only for names too long for a file name, and decoding only for texts not
        // named like track files. Each text is handled separately, and a failure makes the status
        // 1 without stopping the rest.
        if (decode ? !DecodeTrackFileName(base, text, out) : !TrackFileName(base, text, out))
        {
            if (decode)
                morv::LogLine(morv::Severity::Error, "synctrack")
                    << "\"" << text << "\" is not named like a track file (expected " << base
                    << "_NAME.track with NAME encoded)";
            else
                morv::LogLine(morv::Severity::Error, "synctrack")
                    << "track name \"" << text << "\" is too long: its file name would pass " << kMaxTrackPathLength
                    << " characters";
            status = 1;
            continue;
        }
        std::cout << out << "\n";
    }
    return status;
}

enum LongOnly
{
    // Long-only codes start at 256 so that they never equal a character getopt_long returns for a
    // short option.
    kTrack = 256,
    kRows,
    kSize,
    kTempo,
    kPrune,
};

// The short forms o, d, h, V and q must also appear in the option strings of ReadOptions. The
// final all-null entry ends the table as getopt_long requires.
const option kOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"track", required_argument, nullptr, kTrack},
    {"rows", required_argument, nullptr, kRows},
    {"size", required_argument, nullptr, kSize},
    {"tempo", required_argument, nullptr, kTempo},
    {"decode", no_argument, nullptr, 'd'},
    {"prune", no_argument, nullptr, kPrune},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"quiet", no_argument, nullptr, 'q'},
    {nullptr, 0, nullptr, 0},
};

// Filled by both passes of ReadOptions, so options given before and after the command add up. The
// have* flags let Main refuse options given to a command that does not take them.
struct CommandLine
{
    std::string output;
    std::string track;
    bool haveTrack = false;
    bool haveRows = false;
    bool haveSize = false;
    bool haveTempo = false;
    bool decode = false;
    bool prune = false;
    PlotOptions plot;
};

// Reads the options of argv[1..argc) with getopt_long into line; operands
// are left in argv from optind on. In order mode the first operand ends the
// options, so that eval's rows may be negative. Returns -1 to go on, or the
// exit status.
int ReadOptions(int argc, char **argv, bool inOrder, CommandLine &line)
{
    // opterr is cleared so that getopt prints nothing itself. The leading ':' in the option
    // strings makes a missing value return ':' rather than '?', so each case gets its own message.
    opterr = 0;
    optind = 0; // starts afresh, also for the second pass
    int code;
    // A leading '+' stops at the first operand. Without it GNU getopt_long moves the operands
    // behind the options, so options placed after operands are read too.
    while ((code = getopt_long(argc, argv, inOrder ? "+:o:dhVq" : ":o:dhVq", kOptions, nullptr)) != -1)
    {
        switch (code)
        {
        case 'o':
            line.output = optarg;
            break;
        case kTrack:
            line.track = optarg;
            line.haveTrack = true;
            break;
        case kRows:
        {
            const std::string range = optarg;
            const size_t colon = range.find(':');
            std::string error;
            // The checks run in order and stop at the first failure. error is set only when a row
            // could not be read.
            if (colon == std::string::npos || !ReadFractionalRow(range.substr(0, colon), line.plot.fromRow, error) ||
                !ReadFractionalRow(range.substr(colon + 1), line.plot.toRow, error) ||
                !PlotRangeProblem(line.plot.fromRow, line.plot.toRow).empty())
            {
                // The range problem is added to the message only when both rows were read and
                // PlotRangeProblem still objects. A syntax error gets the plain message.
                const std::string problem = PlotRangeProblem(line.plot.fromRow, line.plot.toRow);
                return UsageError(
                    "synctrack", "--rows \"" + range + "\": expected FROM:TO with FROM below TO, like 0:128 or b0:b16" +
                                     (error.empty() && !problem.empty() ? " (" + problem + ")" : std::string()));
            }
            line.haveRows = true;
            break;
        }
        case kSize:
        {
            const std::string size = optarg;
            char end;
            // The trailing %c must match nothing. Text after the height, as in "640x480px", makes
            // sscanf return 3, and "640x" returns 1, so only exactly 2 passes.
            if (std::sscanf(size.c_str(), "%dx%d%c", &line.plot.width, &line.plot.height, &end) != 2 ||
                line.plot.width < 64 || line.plot.height < 64 || line.plot.width > 8192 || line.plot.height > 8192)
                return UsageError("synctrack", "--size \"" + size + "\": expected WIDTHxHEIGHT, each 64 to 8192");
            line.haveSize = true;
            break;
        }
        case kTempo:
        {
            float tempo;
            std::string error;
            // Written as !(tempo > 0) so that a NaN, which fails every comparison, is refused
            // along with zero and negative values.
            if (!ReadValue(optarg, tempo, error) || !(tempo > 0.0f))
                return UsageError("synctrack", std::string("--tempo \"") + optarg +
                                                   "\": expected beats per minute above 0, like 120");
            line.plot.tempo = tempo;
            line.haveTempo = true;
            break;
        }
        case 'd':
            line.decode = true;
            break;
        case kPrune:
            line.prune = true;
            break;
        case 'h':
            std::cout << kHelp;
            return 0;
        case 'V':
            std::cout << VersionText("synctrack", MORV_VERSION);
            return 0;
        case 'q':
            // The log's standard-error sink reads it: warnings and errors only.
            setenv("MORV_QUIET", "1", 1);
            break;
        case ':':
            // optind - 1 is the argument that held the option, and optopt its short code, which is
            // 0 for a long option.
            return UsageError("synctrack", MissingValueReason(argv[optind - 1], optopt, kOptions));
        default:
            return UsageError("synctrack", UnusableOptionReason(argv[optind - 1], optopt, kOptions));
        }
    }
    return -1;
}

} // namespace

namespace
{

int Main(int argc, char **argv)
{
    CommandLine line;
    // The first pass runs in order, so it reads only the options before the command, as in
    // "synctrack -q dump DIR", and stops at the command.
    int status = ReadOptions(argc, argv, true, line);
    if (status >= 0)
        return status;
    if (optind >= argc)
        return UsageError("synctrack", "no command given");
    const int commandIndex = optind;
    const std::string command = argv[commandIndex];
    // The command's own options, after the command and among its operands.
    const int count = argc - commandIndex;
    char **rest = argv + commandIndex;
    // The second pass starts at the command, which getopt takes as the program name and skips. For
    // eval it stops at the first operand so that a row like "-1" is not read as an option; other
    // commands may have options among their operands.
    status = ReadOptions(count, rest, command == "eval", line);
    if (status >= 0)
        return status;
    // After the second pass every operand sits from optind on, since options between operands have
    // been moved before them.
    std::vector<std::string> operands(rest + optind, rest + count);
    char **operandArgs = rest + optind;
    const int operandCount = count - optind;

    const bool plotting = command == "plot" || command == "timeline";
    // Checked before the command is run, so a misplaced option fails with status from UsageError
    // even when the command itself would succeed.
    if ((line.haveTrack || line.haveRows || line.haveTempo || !line.output.empty()) && command != "plot")
        return UsageError("synctrack", "--output, --track, --rows and --tempo are options of plot");
    if (line.haveSize && !plotting)
        return UsageError("synctrack", "--size is an option of plot and timeline");
    if (line.decode && command != "name")
        return UsageError("synctrack", "--decode is an option of name");
    if (line.prune && command != "compile")
        return UsageError("synctrack", "--prune is an option of compile");

    if (command == "compile")
    {
        if (operands.size() != 2)
            return UsageError("synctrack", "compile takes SOURCE OUTDIR");
        return Compile(operands[0], operands[1], line.prune);
    }
    if (command == "dump")
    {
        if (operands.empty())
            return UsageError("synctrack", "dump takes FILE|DIR...");
        return Dump(operandCount, operandArgs);
    }
    if (command == "eval")
    {
        if (operands.size() < 2)
            return UsageError("synctrack", "eval takes FILE ROW...");
        // The first operand is the file, and the remaining ones are its rows.
        return Eval(operands[0], operandCount - 1, operandArgs + 1);
    }
    if (command == "plot")
    {
        if (operands.size() != 1 || line.output.empty())
            return UsageError("synctrack", "plot takes FILE|SOURCE|RUNDIR and -o OUT.png");
        return Plot(operands[0], line.output, line.haveTrack, line.track, line.plot);
    }
    if (command == "timeline")
    {
        if (operands.size() != 2)
            return UsageError("synctrack", "timeline takes RUNDIR OUT.png");
        // Without --size, 0 is passed for width and height and the drawing decides the size.
        return Timeline(operands[0], operands[1], line.haveSize ? line.plot.width : 0,
                        line.haveSize ? line.plot.height : 0);
    }
    if (command == "name")
    {
        if (operands.empty())
            return UsageError("synctrack", "name takes TEXT...");
        return Name(operands, line.decode);
    }
    return UsageError("synctrack", "unknown command \"" + command + "\"");
}

} // namespace

int main(int argc, char **argv)
{
    // Main's status is handed to FinishStandardOutput with the program name, and its result is the
    // exit status.
    return FinishStandardOutput("synctrack", Main(argc, argv));
}
