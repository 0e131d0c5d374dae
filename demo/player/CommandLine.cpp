/*
 * Turns argv into PlayerOptions with getopt_long. Long options map to the codes in kOptions, and
 * each value goes through Apply and its Read helpers, which check form and range; a bad value
 * becomes a one-line error built from OptionName and ValueHint. Once every option is read,
 * ParseCommandLine checks the options that exclude or need each other, and lets --editor switch on
 * author mode and watching. Any option except -C, --load-show-plugins, -h, -V, -v and -q turns the
 * setup dialog off. UsageText and VersionText give the texts for --help and --version.
 */
#include "CommandLine.h"

#include "../../tools/common/OptionErrors.h"
#include "../../tools/common/Version.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <getopt.h>

namespace kelvane
{

#ifndef MORV_VERSION
// A build that defines no MORV_VERSION still compiles, and VersionText then passes this string.
#define MORV_VERSION "0"
#endif

namespace
{

// Long options without a short form get codes above the character range.
enum OptionCode
{
    // Later enumerators count up from here. getopt_long returns these values as its result because
    // every entry of kOptions has a null flag pointer.
    kWidth = 256,
    kHeight,
    kFullscreen,
    kCapture,
    kFps,
    kFrom,
    kTo,
    kVersion,
    kNew,
    kCodec,
    kQuality,
    kStills,
    kChunk,
    kJoin,
    kAuthor,
    kHud,
    kCheck,
    kTracks,
    kWatch,
    kEditor,
    kTemplate,
    kLoadShowPlugins,
    kSelfContained,
};

// The all-zero entry ends the table for getopt_long, and OptionName skips it by its null name.
// Entries whose val is a character ('C', 'h', 'y', 'v', 'q') share that code with the short option
// of kShortOptions, so both spellings reach the same branch.
const option kOptions[] = {
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"capture", required_argument, nullptr, kCapture},
    {"fps", required_argument, nullptr, kFps},
    {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},
    {"dir", required_argument, nullptr, 'C'},
    {"check", no_argument, nullptr, kCheck},
    {"tracks", required_argument, nullptr, kTracks},
    {"watch", no_argument, nullptr, kWatch},
    {"editor", optional_argument, nullptr, kEditor},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"new", required_argument, nullptr, kNew},
    {"template", required_argument, nullptr, kTemplate},
    {"codec", required_argument, nullptr, kCodec},
    {"quality", required_argument, nullptr, kQuality},
    {"stills", required_argument, nullptr, kStills},
    {"overwrite", no_argument, nullptr, 'y'},
    {"chunk", required_argument, nullptr, kChunk},
    {"join", required_argument, nullptr, kJoin},
    {"author", no_argument, nullptr, kAuthor},
    {"hud", no_argument, nullptr, kHud},
    {"verbose", no_argument, nullptr, 'v'},
    {"quiet", no_argument, nullptr, 'q'},
    {"load-show-plugins", no_argument, nullptr, kLoadShowPlugins},
    {"self-contained", no_argument, nullptr, kSelfContained},
    {nullptr, 0, nullptr, 0},
};

// "+" stops at the first non-option instead of reordering; ":" reports a
// missing value as ':' so that the message can say which option lacks it.
const char kShortOptions[] = "+:hvVqC:y";

// Searches the long options first, so 'y' is named "--overwrite" and 'C' "--dir". A code with no
// long entry falls back to a dash and the letter.
std::string OptionName(int code)
{
    for (const option &entry : kOptions)
        if (entry.name != nullptr && entry.val == code)
            return std::string("--") + entry.name;
    return std::string("-") + static_cast<char>(code);
}

bool ReadInt(const char *text, int low, int high, int &value)
{
    errno = 0;
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // The whole text must be one decimal number between low and high, so "12x", "" and a value
    // strtol cannot hold (errno set) all fail. strtol still skips leading spaces, so " 7" passes,
    // while ReadInt("52", 0, 51, v) fails the range. On failure value is left untouched.
    if (errno != 0 || end == text || *end != '\0' || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

// The key editor's port, alone or after the loopback address it always
// listens on ("8080", "127.0.0.1:8080", "localhost:8080"); 0 picks a free one.
bool ReadEditorPort(const char *text, int &port)
{
    std::string value = text;
    for (const char *host : {"127.0.0.1:", "localhost:"})
    {
        const std::string prefix = host;
        if (value.compare(0, prefix.size(), prefix) == 0)
            value = value.substr(prefix.size());
    }
    return ReadInt(value.c_str(), 0, 65535, port);
}

// A music position: a day at most, so that frame numbers and the player's
// single-precision positions stay meaningful.
constexpr double kMaxSeconds = 86400.0;

// Works like ReadInt but in floating point. strtod also takes forms such as "1e2", while "inf",
// "nan", negatives and anything past kMaxSeconds are refused.
bool ReadSeconds(const char *text, double &value)
{
    errno = 0;
    char *end = nullptr;
    const double number = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(number) || number < 0.0 || number > kMaxSeconds)
        return false;
    value = number;
    return true;
}

// "T1,T2,...": each a position in seconds.
bool ReadStills(const char *text, std::vector<double> &stills)
{
    // Clearing first makes a repeated --stills replace the earlier list rather than extend it.
    stills.clear();
    std::string list = text;
    size_t start = 0;
    // The loop runs while start <= size, so the part after the last comma is read too. For "1,2.5"
    // (size 5) it reads "1", then "2.5" from start 2, then start becomes 6 and the loop ends. An
    // empty part, as in "1,,2", a trailing comma or an empty text, reaches ReadSeconds as "" and
    // fails the whole list.
    while (start <= list.size())
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        double seconds = 0.0;
        if (!ReadSeconds(list.substr(start, comma - start).c_str(), seconds))
            return false;
        stills.push_back(seconds);
        start = comma + 1;
    }
    return !stills.empty();
}

// "K/N" with 1 <= K <= N <= 1000.
bool ReadChunk(const char *text, int &chunk, int &chunks)
{
    const std::string value = text;
    const size_t slash = value.find('/');
    // The part after the slash is read to the end, so "2/3/4" fails inside ReadInt and "3/2" fails
    // chunk <= chunks. "2/3" gives chunk 2 and chunks 3.
    return slash != std::string::npos && ReadInt(value.substr(0, slash).c_str(), 1, 1000, chunk) &&
           ReadInt(value.substr(slash + 1).c_str(), 1, 1000, chunks) && chunk <= chunks;
}

// Stores one option's value; false when the value is unusable.
bool Apply(int code, const char *value, PlayerOptions &options)
{
    // Each case stores the value before it is checked. A false makes ParseCommandLine stop with an
    // error that names the option.
    switch (code)
    {
    case kWidth:
        return ReadInt(value, 1, 16384, options.width);
    case kHeight:
        return ReadInt(value, 1, 16384, options.height);
    case kFps:
        return ReadInt(value, 1, 1000, options.fps);
    case kFrom:
        return ReadSeconds(value, options.from);
    case kTo:
        return ReadSeconds(value, options.to);
    case kCapture:
        options.capturePath = value;
        // "--capture=" gives an empty value, which is refused here, as are empty --join, -C, --new
        // and --tracks.
        return !options.capturePath.empty();
    case kCodec:
        options.codec = value;
        // This accepted set must match the one ValueHint prints for kCodec.
        return options.codec == "h264" || options.codec == "ffv1" || options.codec == "png";
    case kQuality:
        // 0 to 51 is the range H.264's constant-quality factor takes; -1 remains only when
        // --quality is not given.
        return ReadInt(value, 0, 51, options.quality);
    case kStills:
        return ReadStills(value, options.stills);
    case kChunk:
        return ReadChunk(value, options.chunk, options.chunks);
    case kJoin:
        options.join = value;
        return !options.join.empty();
    case 'y':
        options.overwrite = true;
        return true;
    case 'C':
        options.directory = value;
        return !options.directory.empty();
    case kNew:
        options.newShow = value;
        return !options.newShow.empty();
    case kTemplate:
        options.showTemplate = value;
        return options.showTemplate == "basic" || options.showTemplate == "effects";
    case kFullscreen:
        options.fullscreen = true;
        return true;
    case kAuthor:
        options.author = true;
        return true;
    case kHud:
        options.hud = true;
        return true;
    case kCheck:
        options.check = true;
        return true;
    case kLoadShowPlugins:
        options.loadShowPlugins = true;
        return true;
    case kSelfContained:
        options.selfContained = true;
        return true;
    case kTracks:
        options.tracksPath = value;
        return !options.tracksPath.empty();
    case kWatch:
        options.watch = true;
        return true;
    case kEditor:
        options.editor = true;
        // An optional argument is taken only when attached, as in --editor=8080. A bare --editor
        // gets a null value and leaves editorPort at 0, a free port.
        return value == nullptr || ReadEditorPort(value, options.editorPort);
    }
    // A code without a case counts as unusable.
    return false;
}

// What a value of the option must look like, for the message.
std::string ValueHint(int code)
{
    // Only options whose values follow a rule worth spelling out get a hint; --width and --height,
    // for instance, give the bare message.
    switch (code)
    {
    case kFrom:
    case kTo:
        return " (seconds from 0 to 86400)";
    case kStills:
        return " (seconds from 0 to 86400, separated by commas)";
    case kCodec:
        return " (h264, ffv1 or png)";
    case kFps:
        return " (whole frames per second, 1 to 1000)";
    case kQuality:
        return " (a whole number, 0 best to 51 worst)";
    case kChunk:
        return " (K/N, such as 2/3)";
    case kEditor:
        return " (a port, 0 to 65535; the editor listens on 127.0.0.1 only)";
    case kTemplate:
        return " (basic or effects)";
    }
    return std::string();
}

} // namespace

bool ParseCommandLine(int argc, const char *const *argv, PlayerOptions &options, std::string &error)
{
    // Starting from the defaults keeps a second parse free of the first one's values; getopt's own
    // state is reset below.
    options = PlayerOptions();
    // getopt_long may reorder the array it is given: it gets a copy.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(const_cast<char *>(argv[i]));
    // The trailing null keeps args[argc] null, as in a real argv.
    args.push_back(nullptr);

    // Turns off getopt's own messages; the errors are built here instead from optopt and the
    // argument before optind.
    opterr = 0;
    // 0, not 1: also resets getopt's state left by an earlier parse.
    optind = 0;
    for (;;)
    {
        // No long index is asked for, because each entry's val tells the options apart.
        const int code = getopt_long(argc, args.data(), kShortOptions, kOptions, nullptr);
        if (code == -1)
            break;
        if (code == '?')
        {
            error = UnusableOptionReason(args[optind - 1], optopt, kOptions);
            return false;
        }
        if (code == ':')
        {
            error = MissingValueReason(args[optind - 1], optopt, kOptions);
            return false;
        }
        // Help and version are only flagged and the parse goes on, so a later bad option is still
        // reported.
        if (code == 'h')
        {
            options.help = true;
            continue;
        }
        if (code == kVersion || code == 'V')
        {
            options.version = true;
            continue;
        }
        // Like -C, it leaves the dialog to ask.
        if (code == 'v')
        {
            options.verbose = true;
            continue;
        }
        if (code == 'q')
        {
            options.quiet = true;
            continue;
        }
        if (!Apply(code, optarg, options))
        {
            // optarg is null for options without a value, hence the guard. For example, --fps=0
            // gives: bad value "0" for --fps (whole frames per second, 1 to 1000).
            error = "bad value \"" + std::string(optarg ? optarg : "") + "\" for " + OptionName(code) + ValueHint(code);
            return false;
        }
        // Changing the run directory or trusting its plug-ins alone still lets the dialog ask.
        if (code != 'C' && code != kLoadShowPlugins)
            options.showDialog = false;
    }
    // With "+" parsing stops at the first non-option, leaving optind on it. "player foo
    // --fullscreen" therefore fails on "foo", because the player takes no other arguments.
    if (optind < argc)
    {
        error = "unexpected argument \"" + std::string(args[optind]) + "\"";
        return false;
    }
    // The combined checks run only after all options are read, so the order in which options are
    // given does not matter.
    if (options.quiet && options.verbose)
    {
        error = "-q (warnings and errors only) and -v (every plug-in named) exclude each other";
        return false;
    }
    // A --to of 0 or more means one was given, since the default is -1. --from=5 --to=5 fails, and
    // --to=0 always fails because from is at least 0.
    if (options.to >= 0.0 && options.to <= options.from)
    {
        error = "--to must be later than --from";
        return false;
    }
    if (options.check && (!options.capturePath.empty() || options.watch || options.fullscreen))
    {
        error = "--check takes only -C and --tracks";
        return false;
    }
    if (options.check && options.loadShowPlugins)
    {
        error = "--check never loads a show's plug-ins: it names them (drop --load-show-plugins)";
        return false;
    }
    if (options.selfContained && options.newShow.empty())
    {
        error = "--self-contained is for --new";
        return false;
    }
    // showTemplate defaults to "basic", so only another template needs --new; a lone
    // --template=basic passes.
    if (options.showTemplate != "basic" && options.newShow.empty())
    {
        error = "--template chooses what --new lays out; give --new=DIR too";
        return false;
    }
    if (options.watch && !options.capturePath.empty())
    {
        error = "--watch is for a windowed run, not a capture";
        return false;
    }
    // This runs before --editor turns --watch on below, so an editor with a capture gets this
    // message rather than the one for --watch.
    if (options.editor && (!options.capturePath.empty() || !options.stills.empty() || options.check))
    {
        error = "--editor is for a windowed run, not a capture or --check";
        return false;
    }
    // The editor shows its edits in the window at once.
    if (options.editor)
        options.author = options.watch = true;
    // quality >= 0 and chunks > 0 show that those options were given, since their defaults are -1
    // and 0. --stills is not among them, because stills alone are written into the run directory.
    if (options.capturePath.empty() &&
        (!options.codec.empty() || options.quality >= 0 || options.chunks > 0 || !options.join.empty()))
    {
        error = "--codec, --quality, --chunk and --join need --capture";
        return false;
    }
    return true;
}

// Nothing ties this text to kOptions or to the ranges checked above, so a new option or a changed
// range must be written here as well.
std::string UsageText(const std::string &program)
{
    return "Usage: " + program +
           " [OPTION]...\n"
           "Plays the presentation in ./data with the player's own plug-ins.\n"
           "Without options other than -C a setup dialog asks for the resolution.\n"
           "\n"
           "  -C, --dir=DIR          run in DIR (the show: its data/); a relative capture\n"
           "                         path stays relative to the directory the player started in\n"
           "      --load-show-plugins  also load and run the native code in the show's\n"
           "                         plugins/ (only for a show you trust; a player that lives\n"
           "                         in the show's folder always uses its plugins/)\n"
           "      --width=W          window or video width in pixels (default 1280)\n"
           "      --height=H         window or video height in pixels (default 720)\n"
           "      --fullscreen       full screen on the primary display\n"
           "      --capture=OUT      render offline to a video file (e.g. out.mp4), or to\n"
           "                         numbered PNG frames when OUT ends in /\n"
           "      --fps=N            capture frame rate, and the step at which a live run\n"
           "                         re-runs the show after a seek (default 60)\n"
           "      --from=S, --to=S   play or capture from/to this music position in seconds;\n"
           "                         in author mode the part between them loops\n"
           "      --author           author mode: the keys below, the overlay, and the end\n"
           "                         of the music pauses instead of closing the window\n"
           "      --hud              the overlay (time, bar.beat, row, scene, frame rate),\n"
           "                         also in captures\n"
           "      --new=DIR          lay out a new show in DIR (new or empty) that plays as it\n"
           "                         is: data/ only, played by this player with -C DIR; exit\n"
           "      --self-contained   with --new: also a copy of this player, libmorv and its\n"
           "                         plug-ins in DIR, which then plays wherever it is copied\n"
           "      --template=T       what --new lays out: basic (default; sprites on tracks)\n"
           "                         or effects (a full-screen effect, shaders, blend modes)\n"
           "      --tracks=FILE      play the sync tracks of the text FILE (relative to the run\n"
           "                         directory) instead of the one data/kelvane.demo names\n"
           "                         (tracks = NAME); without either, the track files play\n"
           "      --watch            reload what changes in the run directory while playing,\n"
           "                         at the current music position (always in author mode)\n"
           "      --editor[=PORT]    the key editor: a web page served on 127.0.0.1:PORT (any\n"
           "                         free port without one) that sets keys in the tracks' text\n"
           "                         at the playhead; implies --author and --watch\n"
           "      --check            check the run directory with the player's own loading code,\n"
           "                         print every finding and exit (0: none, 1: some found)\n"
           "      --codec=C          h264 (default; OUT.mp4, .mkv or .mov), ffv1 (lossless,\n"
           "                         OUT.mkv) or png (numbered frames, OUT/)\n"
           "      --quality=Q        H.264 constant-quality factor, 0 best to 51 worst (default 18)\n"
           "      --stills=T1,T2,... PNG stills at these music positions, beside OUT\n"
           "                         (OUT_T1s.png, or DIR/still_T1s.png); alone, without\n"
           "                         --capture, into the run directory (still_T1s.png)\n"
           "  -y, --overwrite        a capture may replace existing files\n"
           "      --chunk=K/N        capture only the K-th of N equal parts of the range,\n"
           "                         without sound (see tools/render-chunks)\n"
           "      --join=LIST        join the videos of an ffmpeg concat LIST into OUT and\n"
           "                         mux the soundtrack, without encoding them again\n"
           "  -h, --help             print this text and exit\n"
           "  -V, --version          print the version and exit\n"
           "  -v, --verbose          name each plug-in library before loading it (as does\n"
           "                         MORV_VERBOSE=1 in the environment)\n"
           "  -q, --quiet            only warnings and errors on standard error: no notes,\n"
           "                         no capture progress (as does MORV_QUIET=1)\n"
           "\n"
           "Plug-ins are loaded from the player's own plugins/ (beside it in a run\n"
           "directory, lib/morv/plugins once installed), then from each directory of\n"
           "MORV_PLUGIN_PATH (separated by ':'), a later one replacing a plug-in of the\n"
           "same id.\n"
           "\n"
           "Keys in a window: Escape quits; A turns author mode on and off. In author mode:\n"
           "  Space                  pause / resume (at the end: from the start again)\n"
           "  Left, Right            previous / next beat; with Shift: bar\n"
           "  Page Up, Page Down     8 bars back / forward\n"
           "  Home                   back to the start\n"
           "  B, E                   loop from / to the current beat; L: no loop\n"
           "  H                      overlay on / off\n"
           "\n"
           "Exit status: 0 after a run, 1 when the run failed (no plug-ins, window, data,\n"
           "tracks' text that compiles, or capture) or --check found something, 2 for a bad\n"
           "command line or a --from beyond the music's end, 255 when the setup dialog is\n"
           "cancelled; 128 plus the signal's number when a signal stopped it (130 Ctrl+C,\n"
           "143 SIGTERM, 129 SIGHUP).\n";
}

std::string VersionText(const std::string &program)
{
    // The qualified name calls the global two-argument VersionText; unqualified lookup would find
    // only this function in kelvane.
    return ::VersionText(program, MORV_VERSION);
}

} // namespace kelvane
