/*
 * Writes a new, playable show to disk. The demo description, assets, scenes, triggers and tracks
 * are fixed texts; the PNG images and the WAV soundtrack are generated; a copy of the running
 * player with its library, plug-ins and setup dialog is optional. CreateNewShow checks the target,
 * makes a scratch directory, sets s_layRoot_ to it and has Lay write everything into it through
 * WriteBytes, WritePng and CopyFile. Those throw LayFailure through Failed, naming the file
 * relative to s_layRoot_. Only when everything is written is the scratch directory renamed onto
 * the target; any failure removes it instead.
 */
#include "NewShow.h"

#include "PlayerLog.h"
#include "ProgramFiles.h"

#include <morv/Engine.h>
#include <morv/FileAccess.h>

#include <lodepng.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace kelvane
{

namespace fs = std::filesystem;

namespace
{

// Used by Soundtrack for the beat length and in the printed summary; the "tempo = float(120)" line
// of kDemo is separate text, so both must change together.
constexpr float kTempo = 120.0f;
// Length of the generated music and the beat count given to EffectsShowFiles for its pulse keys;
// the key times in kTracks (up to b32) are plain text and do not follow it.
constexpr int kBeats = 32; // 16 seconds at 120 BPM
// At 120 BPM a beat is 22050 * 60 / 120 = 11025 samples.
constexpr int kSampleRate = 22050;

// Written as data/kelvane.demo; its paths name other files that Lay writes under data/.
const char kDemo[] = R"(; The demo description: what the player reads first.
; Every key is required and must be written with its type.
soundtrack = music/soundtrack.wav
assets = kelvane.assets
scenes = kelvane.scenes
tempo = float(120)
; The sync tracks: the player compiles this text itself in every run.
tracks = kelvane.tracks
)";

// Written as data/kelvane.assets; each src path is one of the images Lay generates.
const char kAssets[] = R"(; Sprites, grouped by scene: "SCENE.NAME = yes" declares one, and its
; [spritedef.SCENE.NAME] section names its image (relative to data/).
[assets]
main.backdrop = yes
main.star = yes

[spritedef.main.backdrop]
src = images/backdrop.png

[spritedef.main.star]
src = images/star.png
)";

// Written as data/kelvane.scenes for the basic show; the effects show overwrites it with its own
// scenes text.
const char kScenes[] = R"(; The scenes, numbered in the order of [scenes]: main is 0. The track
; "[SCENEID]" picks the scene shown. The screen is 1920 x 1080 units,
; (0, 0) is its centre, y grows up.
[scenes]
* = main

[main]
entities* = backdrop
entities* = star

; 64 x 36 pixels scaled to fill the screen; layer 0 stays put.
backdrop.sprite = backdrop
backdrop.layer = float(0)
backdrop.scale = float(30)

; Moves on the tracks "[main] star.x", ".y", ".scale" and ".alpha".
star.sprite = star
star.layer = float(1)
star.animated = true
star.animatedalpha = true
)";

// Written as data/kelvane.triggers with an empty [triggers] section.
const char kTriggers[] = R"(; Triggers act on the scene named "scene2" and switch an entity's sprite
; when the music passes their time; this show has none yet.
[triggers]
)";

// Every track the player binds for this show, with keys that show each one
// working. Rows are 8 a beat: b4 is row 32.
const char kTracks[] = R"(# The show's sync tracks, which the player reads from this text in every
# run. Rows are 8 a beat (b4 is row 32); the text form is in docs/tracks.md.

track "[SCENEID]"
    b0      0       hold

track "[CAMERA] x"
    b0      0       hold

track "[CAMERA] y"
    b0      0       hold

track "[CAMERA] scale"
    b0      1       smoothstep
    b16     1.2     smoothstep
    b32     1       hold

track "[PARALLAX] scale"
    b0      600     hold

# Fade in from black over two beats, out over the last four.
track "[OVL:Black]"
    b0      1       linear
    b2      0       hold
    b28     0       linear
    b32     1       hold

track "[OVL:White]"
    b0      0       hold

track "[main] star.x"
    b0      -600    smoothstep
    b16     600     smoothstep
    b32     -600    hold

track "[main] star.y"
    b0      0       smoothstep
    b8      250     smoothstep
    b16     0       smoothstep
    b24     -250    smoothstep
    b32     0       hold

track "[main] star.scale"
    b0      2       linear
    b16     4       linear
    b32     2       hold

track "[main] star.alpha"
    b0      1       hold
)";

// How many tracks a tracks' text holds.
size_t TrackCount(const char *text)
{
    // Counts only lines that begin in their first column with track and a quote, so lines starting
    // with # are not counted: kTracks gives 11, the effects tracks 15.
    size_t count = 0;
    for (const char *line = text; line != nullptr; line = std::strchr(line, '\n'))
    {
        // Steps past the newline strchr found, so the comparison sees the line's first character;
        // on the first pass this applies only when the text starts with a newline.
        line += *line == '\n' ? 1 : 0;
        count += std::strncmp(line, "track \"", 7) == 0 ? 1 : 0;
    }
    return count;
}

// A file that could not be written, named relative to the new show with the system's reason.
struct LayFailure
{
    // Relative to s_layRoot_, as Failed makes it: SCRATCH/data/images/star.png becomes
    // data/images/star.png.
    fs::path file;
    // Text from strerror, an error_code message or a fixed phrase.
    std::string reason;
};

// The show is laid out in a scratch directory; failures name the file as it would be in the show.
fs::path s_layRoot_;

// Never returns: the LayFailure it throws is caught by CreateNewShow and turned into its one error
// line.
[[noreturn]] void Failed(const fs::path &path, const std::string &reason)
{
    throw LayFailure{path.lexically_relative(s_layRoot_), reason};
}

void WriteBytes(const fs::path &path, const std::string &bytes)
{
    // Parent directories are made first, so callers can name files in directories that do not
    // exist yet; if that fails, the directory is named rather than the file.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error)
        Failed(path.parent_path(), error.message());
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        Failed(path, std::strerror(errno));
    // Success needs the full byte count and a good flush, so an error held in the stdio buffer is
    // reported here instead of being lost at close.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    // errno is saved before fclose can overwrite it: the saved value explains a failed write, and
    // fclose's own errno explains a failed close after a good write.
    const int reason = errno;
    if (std::fclose(file) != 0 || !written)
        Failed(path, std::strerror(written ? errno : reason));
}

void WritePng(const fs::path &path, unsigned width, unsigned height, const std::vector<unsigned char> &rgba)
{
    std::vector<unsigned char> png;
    // lodepng takes 8-bit RGBA rows from the top, width * height * 4 bytes; a non-zero result is
    // an encoding error.
    if (lodepng::encode(png, rgba, width, height) != 0)
        Failed(path, "cannot encode the picture");
    // Encoded in memory and written through WriteBytes, so a PNG fails with the same LayFailure as
    // any other file.
    WriteBytes(path, std::string(png.begin(), png.end()));
}

// A night sky: deep blue at the top to violet at the horizon.
std::vector<unsigned char> Backdrop(unsigned width, unsigned height)
{
    std::vector<unsigned char> pixels;
    for (unsigned y = 0; y < height; ++y)
    {
        // Row 0 is the top and t runs from 0 there to 1 on the last row, so with 36 rows the
        // colour goes from (20, 24, 70) to (110, 44, 130), always opaque.
        const float t = static_cast<float>(y) / static_cast<float>(height - 1);
        for (unsigned x = 0; x < width; ++x)
        {
            pixels.push_back(static_cast<unsigned char>(20 + 90 * t));
            pixels.push_back(static_cast<unsigned char>(24 + 20 * t));
            pixels.push_back(static_cast<unsigned char>(70 + 60 * t));
            pixels.push_back(255);
        }
    }
    return pixels;
}

// A soft round glow, white at the centre to warm yellow, transparent at the edge.
std::vector<unsigned char> Star(unsigned size)
{
    std::vector<unsigned char> pixels;
    // For 64 pixels the centre is 31.5, between the two middle pixels, so the glow is symmetric.
    const float centre = (static_cast<float>(size) - 1.0f) / 2.0f;
    for (unsigned y = 0; y < size; ++y)
    {
        for (unsigned x = 0; x < size; ++x)
        {
            // Distance as a fraction of the centre's distance to an edge: 0 in the middle, 1 at
            // the middle of each edge, more toward the corners.
            const float d = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre) / centre;
            // Clamped so that everything from the edge circle outward, corners included, has glow
            // 0 and so alpha 0.
            const float glow = std::clamp(1.0f - d, 0.0f, 1.0f);
            pixels.push_back(255);
            pixels.push_back(static_cast<unsigned char>(200 + 55 * glow));
            pixels.push_back(static_cast<unsigned char>(120 + 135 * glow * glow));
            // Alpha falls off faster than the colour: glow 0.5 gives 255 * 0.5^1.5, about 90.
            pixels.push_back(static_cast<unsigned char>(255 * std::pow(glow, 1.5f)));
        }
    }
    return pixels;
}

// libsndfile's file access over a string, so that the sound is written with
// the show's other files (and fails as they do).
struct MemoryFile
{
    // The whole WAV as libsndfile writes it; complete only after sf_close.
    std::string bytes;
    // Offset of the next read or write; a seek past the end is allowed.
    sf_count_t position = 0;
};

sf_count_t MemoryLength(void *user)
{
    // The length is the size of what has been written so far.
    return static_cast<sf_count_t>(static_cast<MemoryFile *>(user)->bytes.size());
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    // SEEK_SET, and any other whence, counts from 0.
    const sf_count_t base = whence == SEEK_CUR   ? file->position
                            : whence == SEEK_END ? static_cast<sf_count_t>(file->bytes.size())
                                                 : 0;
    // A seek before the start is clamped to offset 0 instead of failing.
    file->position = std::max<sf_count_t>(0, base + offset);
    return file->position;
}

sf_count_t MemoryRead(void *data, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    // Never negative: at or past the end nothing is copied and 0 is returned.
    const sf_count_t available = std::max<sf_count_t>(0, std::min(count, size - file->position));
    std::memcpy(data, file->bytes.data() + file->position, static_cast<size_t>(available));
    file->position += available;
    return available;
}

sf_count_t MemoryWrite(const void *data, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    // The string grows to cover the write; resize zero-fills from the old end, so bytes skipped by
    // a seek read as 0.
    const size_t end = static_cast<size_t>(file->position + count);
    if (file->bytes.size() < end)
        file->bytes.resize(end);
    std::memcpy(&file->bytes[static_cast<size_t>(file->position)], data, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t MemoryTell(void *user)
{
    return static_cast<MemoryFile *>(user)->position;
}

// A beat you can play against: a low note on every beat, a higher one on
// each bar's first, each dying away; 16-bit mono WAV.
std::string Soundtrack()
{
    // 11025 samples per beat at 22050 Hz and 120 BPM; 32 beats make 352800 samples.
    const int samplesPerBeat = static_cast<int>(kSampleRate * 60.0f / kTempo);
    const int count = samplesPerBeat * kBeats;
    std::vector<short> samples;
    samples.reserve(static_cast<size_t>(count));
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < count; ++i)
    {
        // t restarts at 0 on each beat, so every beat is a fresh note.
        const int beat = i / samplesPerBeat;
        const double t = static_cast<double>(i % samplesPerBeat) / kSampleRate;
        // Beats 0, 4, 8 and so on open a 4-beat bar and get 220 Hz; the others get 110 Hz.
        const double pitch = beat % 4 == 0 ? 220.0 : 110.0;
        // Peak 0.5 of full scale, decaying as exp(-6t): at the end of a half-second beat it is
        // exp(-3), about 5% of the peak.
        const double sample = 0.5 * std::exp(-6.0 * t) * std::sin(2.0 * pi * pitch * t);
        // Scaled to 16 bits: at most about 16384, well inside the short range.
        samples.push_back(static_cast<short>(std::lround(sample * 32767.0)));
    }
    // The callbacks act on file, which is passed as the user pointer to sf_open_virtual.
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile file;
    SF_INFO info = {};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // Writing needs samplerate, channels and format set in info; a null result is reported with
    // the library's global error text.
    SNDFILE *sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (sound == nullptr)
        throw std::runtime_error(std::string("cannot make the soundtrack: ") + sf_strerror(nullptr));
    const bool written = sf_write_short(sound, samples.data(), count) == count;
    // The error text is taken before sf_close, after which the handle is gone.
    const std::string problem = written ? std::string() : sf_strerror(sound);
    sf_close(sound);
    if (!written)
        throw std::runtime_error("cannot make the soundtrack: " + problem);
    // Read only after sf_close, which completes the WAV data in memory.
    return file.bytes;
}

void CopyFile(const fs::path &from, const fs::path &to, bool executable)
{
    std::error_code error;
    fs::create_directories(to.parent_path(), error);
    if (error)
        Failed(to.parent_path(), error.message());
    // Copied by hand: the reason a write fails (a full disk) is then the system's own.
    std::FILE *in = std::fopen(from.c_str(), "rb");
    if (in == nullptr)
        Failed(to, "cannot read " + from.string() + ": " + std::strerror(errno));
    // reason holds fopen's errno in case out is null; ok then stays false and the loop never runs.
    std::FILE *out = std::fopen(to.c_str(), "wb");
    int reason = errno;
    bool ok = out != nullptr;
    char buffer[65536];
    size_t got;
    // Copies in 64 KiB pieces until fread returns 0 or a write comes up short.
    while (ok && (got = std::fread(buffer, 1, sizeof(buffer), in)) > 0)
    {
        ok = std::fwrite(buffer, 1, got, out) == got;
        reason = errno;
    }
    // fread returning 0 means either end of file or a read error; ferror tells them apart.
    if (ok && std::ferror(in))
    {
        ok = false;
        reason = errno;
    }
    if (ok && std::fflush(out) != 0)
    {
        ok = false;
        reason = errno;
    }
    std::fclose(in);
    // A failing close after an otherwise good copy is an error too; out is closed only if it was
    // opened.
    if (out != nullptr && std::fclose(out) != 0 && ok)
    {
        ok = false;
        reason = errno;
    }
    if (!ok)
        Failed(to, std::strerror(reason));
    // An executable copy gets rwxr-xr-x; any other copy keeps the source's permissions.
    fs::permissions(to,
                    executable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec
                               : fs::status(from).permissions(),
                    error);
    if (error)
        Failed(to, error.message());
}

// The plug-ins beside the program (a run directory) or where they were
// installed; empty when neither has any.
fs::path PluginDirectory(const fs::path &programDirectory)
{
    // The first candidate holding any .so entry wins; a missing directory sets error and yields no
    // entries, so it is passed over.
    for (const fs::path &candidate :
         {programDirectory / "plugins", programDirectory / InstalledModuleDirectory() / "plugins"})
    {
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(candidate, error))
        {
            if (entry.path().extension() == ".so")
                return candidate;
        }
    }
    return {};
}

bool IsPlugin(const fs::path &path)
{
    const std::string name = path.filename().string();
    // Accepts names ending in .so that are longer than the suffix alone, except those containing
    // _d.so.
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 && name.find("_d.so") == std::string::npos;
}

// The player a run directory carries: this one when it runs from a run
// directory; once installed, the copy built to find libmorv in lib/ beside it.
fs::path RunDirectoryPlayer(const fs::path &program)
{
    const fs::path programDirectory = program.parent_path();
    // A plugins/ beside the program marks a run directory, so the program itself is copied.
    if (fs::is_directory(programDirectory / "plugins"))
        return program;
    const fs::path installed = programDirectory / InstalledModuleDirectory() / "Kelvane";
    // Otherwise only the installed copy can serve; with no module directory or no such file, no
    // self-contained show can be made.
    if (!InstalledModuleDirectory().empty() && fs::exists(installed))
        return installed;
    throw std::runtime_error("no player for a run directory beside this one or where it was installed");
}

// A copy of this player, libmorv, the plug-ins and the setup dialog.
void LayPlayer(const fs::path &root)
{
    const fs::path program = ProgramPath();
    const fs::path programDirectory = program.parent_path();
    // The library to copy is the file LibraryPathOf reports for the address of a libmorv function.
    const std::string library = LibraryPathOf(reinterpret_cast<const void *>(&morv::Engine::Terminate));
    const fs::path plugins = PluginDirectory(programDirectory);
    if (program.empty() || library.empty())
        throw std::runtime_error("cannot find the player's own files to copy");
    if (plugins.empty())
        throw std::runtime_error("no plug-ins beside the player (plugins/) or where it was installed");

    // Laid out as a run directory: the player at the top as Kelvane with execute bits, the library
    // in lib/, the plug-ins in plugins/.
    CopyFile(RunDirectoryPlayer(program), root / "Kelvane", true);
    CopyFile(library, root / "lib" / fs::path(library).filename(), false);
    // The setup dialog is optional: the first of the two places that has it is copied, and with
    // neither the show is laid out without it.
    for (const fs::path &dialog : {programDirectory / "kelvane_setup_gtk.so",
                                   programDirectory / InstalledModuleDirectory() / "kelvane_setup_gtk.so"})
    {
        if (fs::exists(dialog))
        {
            CopyFile(dialog, root / "kelvane_setup_gtk.so", false);
            break;
        }
    }
    // Only names IsPlugin accepts are copied, so _d.so files in the same directory stay behind.
    for (const auto &entry : fs::directory_iterator(plugins))
    {
        if (IsPlugin(entry.path()))
            CopyFile(entry.path(), root / "plugins" / entry.path().filename(), false);
    }
}

void Lay(const fs::path &root, bool selfContained, bool effects)
{
    // The player goes first, so a missing player or plug-in fails before any data is written.
    if (selfContained)
        LayPlayer(root);

    const fs::path data = root / "data";
    WriteBytes(data / "kelvane.demo", kDemo);
    WriteBytes(data / "kelvane.assets", kAssets);
    WriteBytes(data / "kelvane.scenes", kScenes);
    WriteBytes(data / "kelvane.triggers", kTriggers);
    WriteBytes(data / "kelvane.tracks", kTracks);
    // Shader names are relative to data/ and may include subdirectories, which WriteBytes creates.
    for (const auto &[name, text] : NewShowShaders())
        WriteBytes(data / name, text);
    // The loading picture is the backdrop image at the same 64 x 36 size.
    WritePng(data / "loader.png", 64, 36, Backdrop(64, 36));
    WritePng(data / "images" / "backdrop.png", 64, 36, Backdrop(64, 36));
    WritePng(data / "images" / "star.png", 64, 64, Star(64));
    WriteBytes(data / "music" / "soundtrack.wav", Soundtrack());
    // Must stay after the basic files: EffectsShowFiles also names kelvane.scenes and
    // kelvane.tracks, and its versions overwrite the basic ones.
    if (effects)
    {
        for (const auto &[name, text] : EffectsShowFiles(kTracks, kBeats))
            WriteBytes(data / name, text);
    }
}

} // namespace

int CreateNewShow(const std::string &directory, bool selfContained, const std::string &showTemplate)
{
    // Any template name other than effects, not only basic, gives the basic show.
    const bool effects = showTemplate == "effects";
    const fs::path root(directory);
    std::error_code error;
    // symlink_status makes a link count as existing even if it is dangling; only a real, empty
    // directory is accepted, and otherwise nothing is touched.
    if (fs::exists(fs::symlink_status(root, error)) &&
        !(fs::is_directory(fs::symlink_status(root, error)) && fs::is_empty(root, error)))
    {
        Log(morv::Severity::Error) << "cannot make a new show in \"" << directory
                                   << "\": it exists and is not an empty directory (nothing was changed)";
        return 1;
    }
    // Laid out beside its place and moved there whole: a full disk or a
    // stop half-way leaves no half-made show.
    const fs::path parent = root.has_parent_path() && root.filename() != "" ? root.parent_path() : fs::path(".");
    const fs::path name = root.filename().empty() ? root.parent_path().filename() : root.filename();
    std::string failure;
    // The parent is made if missing; if that fails, no scratch directory is made and error's
    // message is reported.
    fs::create_directories(parent, error);
    // CreateScratchDirectory is given parent/name as its base; an empty result means failure,
    // explained in failure.
    const std::string scratch = error ? std::string() : morv::CreateScratchDirectory((parent / name).string(), failure);
    if (scratch.empty())
    {
        Log(morv::Severity::Error) << "cannot make a new show in \"" << directory
                                   << "\": " << (error ? error.message() : failure);
        return 1;
    }
    // Must be set before Lay, because Failed makes its paths relative to it.
    s_layRoot_ = scratch;
    try
    {
        Lay(scratch, selfContained, effects);
        // On POSIX, rename replaces an empty directory, so an empty target accepted above is taken
        // over by the finished show in one step; a failure leaves failure set for the cleanup
        // below.
        if (std::rename(scratch.c_str(), root.c_str()) != 0)
            failure = std::strerror(errno);
    }
    catch (const LayFailure &failed)
    {
        // failed.file is already relative to the show, so the message names the file as it would
        // be in the show.
        failure = "writing " + failed.file.string() + ": " + failed.reason;
    }
    catch (const std::exception &failed)
    {
        failure = failed.what();
    }
    // Any failure, from Lay or from rename, removes the whole scratch directory; error is reused
    // and its result is not checked.
    if (!failure.empty())
    {
        fs::remove_all(scratch, error);
        Log(morv::Severity::Error) << "cannot make a new show in \"" << directory << "\": " << failure
                                   << " (nothing was left behind)";
        return 1;
    }
    // A data-only show is played by an installed player (or this one, by its path).
    const std::string self = ProgramPath();
    // A self-contained show names its own copy; otherwise this program's path, or the bare name
    // Kelvane for the shell to find when that path is unknown.
    const std::string player = selfContained ? directory + "/Kelvane" : self.empty() ? std::string("Kelvane") : self;
    // Index 1 of EffectsShowFiles is kelvane.tracks, so the count comes from the text actually
    // written: 11 tracks for the basic show, 15 with effects.
    std::cout << "Kelvane: a new show in \"" << directory << "\": one scene"
              << (effects ? " with a full-screen effect and shaders of its own" : "") << ", "
              << TrackCount(effects ? EffectsShowFiles(kTracks, kBeats)[1].second.c_str() : kTracks) << " tracks, "
              << kBeats << " beats of music at " << kTempo << " BPM"
              << (selfContained ? ", with a copy of this player" : ", data only") << "\n"
              << "  play it:            " << player << " -C " << directory << "\n"
              << "  edit its tracks:    " << directory << "/data/kelvane.tracks (every run reads it)\n"
              << "  see them all:       synctrack timeline " << directory << " timeline.png\n"
              << "  work on it live:    " << player << " -C " << directory << " --watch\n";
    return 0;
}

} // namespace kelvane
