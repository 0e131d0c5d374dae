/*
 * Tests how ParseCommandLine turns argv into PlayerOptions. The behaviours covered are: defaults
 * that show the dialog, options that skip it, values attached with "=" or given as the next
 * argument, and long names shortened to a unique prefix. They also include the exact errors for
 * missing, bad, unknown, ambiguous and conflicting options. One PlayerOptions is often parsed
 * several times in a row, so the tests also show that each parse starts again from the defaults.
 * UsageText is checked for the keys it lists.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kelvane;

namespace
{

// Takes args by value so the program name can be put in front as argv[0] without touching the
// caller's list; args.data() then serves as the argv array.
bool Parse(std::vector<const char *> args, PlayerOptions &options, std::string &error)
{
    args.insert(args.begin(), "Kelvane");
    return ParseCommandLine(static_cast<int>(args.size()), args.data(), options, error);
}

} // namespace

TEST(CommandLine, NoOptionsShowsTheDialog)
{
    PlayerOptions options;
    std::string error;
    // With no arguments at all, the dialog stays on and the window is 1280x720.
    ASSERT_TRUE(Parse({}, options, error));
    EXPECT_TRUE(options.showDialog);
    EXPECT_EQ(options.width, 1280);
    EXPECT_EQ(options.height, 720);
    EXPECT_FALSE(options.fullscreen);
}

TEST(CommandLine, OptionsSkipTheDialog)
{
    PlayerOptions options;
    std::string error;
    // Any size or mode option turns the dialog off.
    ASSERT_TRUE(Parse({"--width", "640", "--height", "360", "--fullscreen"}, options, error)) << error;
    EXPECT_FALSE(options.showDialog);
    EXPECT_EQ(options.width, 640);
    EXPECT_EQ(options.height, 360);
    EXPECT_TRUE(options.fullscreen);

    // Reuses options from the parse above, so the capture values must come from this parse alone.
    ASSERT_TRUE(Parse({"--capture", "out.mp4", "--fps", "30", "--from", "1.5", "--to", "4"}, options, error)) << error;
    EXPECT_EQ(options.capturePath, "out.mp4");
    EXPECT_EQ(options.fps, 30);
    EXPECT_DOUBLE_EQ(options.from, 1.5);
    EXPECT_DOUBLE_EQ(options.to, 4.0);

    // --help and --version parse successfully and only set flags.
    ASSERT_TRUE(Parse({"--help"}, options, error));
    EXPECT_TRUE(options.help);
    ASSERT_TRUE(Parse({"--version"}, options, error));
    EXPECT_TRUE(options.version);
}

TEST(CommandLine, ValuesAttachedOrSeparate)
{
    PlayerOptions options;
    std::string error;
    // "a b.mp4" shows that an attached value keeps its space, and -Cshow gives -C its value with
    // no space between.
    ASSERT_TRUE(Parse({"--width=800", "--height", "600", "--capture=a b.mp4", "--to=2.5", "-Cshow"}, options, error))
        << error;
    EXPECT_EQ(options.width, 800);
    EXPECT_EQ(options.height, 600);
    EXPECT_EQ(options.capturePath, "a b.mp4");
    EXPECT_DOUBLE_EQ(options.to, 2.5);
    EXPECT_EQ(options.directory, "show");

    // Parsing twice in one process starts afresh.
    ASSERT_TRUE(Parse({"-C", "other", "--dir=third"}, options, error)) << error;
    EXPECT_EQ(options.directory, "third");
    // The width from the previous parse is gone and is back at the default.
    EXPECT_EQ(options.width, 1280);
    // A run directory alone still lets the dialog ask.
    EXPECT_TRUE(options.showDialog);

    // --new takes its value either attached or separate.
    ASSERT_TRUE(Parse({"--new=my show"}, options, error)) << error;
    EXPECT_EQ(options.newShow, "my show");
    ASSERT_TRUE(Parse({"--new", "other"}, options, error)) << error;
    EXPECT_EQ(options.newShow, "other");
}

TEST(CommandLine, VerboseNamesPluginsAndLeavesTheDialog)
{
    PlayerOptions options;
    std::string error;
    for (const char *given : {"-v", "--verbose"})
    {
        ASSERT_TRUE(Parse({given}, options, error)) << error;
        EXPECT_TRUE(options.verbose) << given;
        EXPECT_TRUE(options.showDialog) << given;
    }
    ASSERT_TRUE(Parse({"--width", "640"}, options, error)) << error;
    // A later parse without -v turns verbose off again.
    EXPECT_FALSE(options.verbose);
}

TEST(CommandLine, ErrorsNameTheOption)
{
    // Each row holds the arguments and the exact error. "--wid" resolves to --width and then lacks
    // a value, "--f" matches three options and lists them, and a stray word is refused even
    // between valid options.
    const std::vector<std::pair<std::vector<const char *>, std::string>> cases = {
        {{"--width"}, "option '--width' requires a value"},
        {{"-C"}, "option '-C' requires a value"},
        {{"--wid"}, "option '--width' requires a value"},
        {{"--width=12px"}, "bad value \"12px\" for --width"},
        {{"--fullscreen=yes"}, "option '--fullscreen' takes no value"},
        {{"--full=yes"}, "option '--fullscreen' takes no value"},
        {{"--help=1"}, "option '--help' takes no value"},
        {{"--frobnicate=3"}, "unknown option '--frobnicate'"},
        {{"--f"}, "ambiguous option '--f' (--fullscreen, --fps, --from)"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--width", "640", "stray", "--height", "480"}, "unexpected argument \"stray\""},
        {{"--check", "--capture", "x.mp4"}, "--check takes only -C and --tracks"},
        {{"--check", "--watch"}, "--check takes only -C and --tracks"},
        {{"--watch", "--capture", "x.mp4"}, "--watch is for a windowed run, not a capture"},
        {{"--tracks="}, "bad value \"\" for --tracks"},
    };
    for (const auto &[args, expected] : cases)
    {
        PlayerOptions options;
        std::string error;
        // args[0] labels a failing row.
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_EQ(error, expected) << args[0];
    }
}

TEST(CommandLine, LivePlayTakesFromToAndAuthorMode)
{
    PlayerOptions options;
    std::string error;
    // Without --capture, --from and --to bound live play, and --author and --hud are plain
    // switches.
    ASSERT_TRUE(Parse({"--from", "12.5", "--to=16", "--author", "--hud", "--fps", "30"}, options, error)) << error;
    EXPECT_TRUE(options.capturePath.empty());
    EXPECT_DOUBLE_EQ(options.from, 12.5);
    EXPECT_DOUBLE_EQ(options.to, 16.0);
    EXPECT_TRUE(options.author);
    EXPECT_TRUE(options.hud);
    EXPECT_FALSE(options.showDialog);

    // After this new parse, the switches fall back to off.
    ASSERT_TRUE(Parse({"--width", "640"}, options, error));
    EXPECT_FALSE(options.author);
    EXPECT_FALSE(options.hud);
    // The keys are listed with the options.
    for (const char *key : {"Space", "Page Up", "Home", "B, E", "L: no loop", "H ", "A turns author mode"})
        EXPECT_NE(UsageText("Kelvane").find(key), std::string::npos) << key;
}

TEST(CommandLine, BadValuesAreRefused)
{
    // Each row must fail with some nonempty error; the text is not pinned. The rows include a
    // range where --to equals --from, values that are not finite numbers, empty paths, and --new
    // with no value.
    const std::vector<std::vector<const char *>> cases = {
        {"--width"},
        {"--width", "0"},
        {"--width", "-5"},
        {"--width", "12px"},
        {"--height", "99999999999"},
        {"--fps", "0"},
        {"--from", "-1", "--capture", "x.mp4"},
        {"--to", "nan", "--capture", "x.mp4"},
        {"--capture", "x.mp4", "--from", "5", "--to", "2"},
        {"--from", "-1"},
        {"--from", "abc"},
        {"--from", "inf"},
        {"--from", "4", "--to", "4"},
        {"--author=yes"},
        {"--capture", ""},
        {"--capture="},
        {"--dir="},
        {"--new="},
        {"--new"},
        {"--frobnicate"},
    };
    for (const auto &args : cases)
    {
        PlayerOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

TEST(CommandLine, CheckTracksAndWatch)
{
    PlayerOptions options;
    std::string error;
    // --check accepts -C and --tracks and turns the dialog off.
    ASSERT_TRUE(Parse({"-C", "show", "--check", "--tracks=data/show.tracks"}, options, error)) << error;
    EXPECT_TRUE(options.check);
    EXPECT_FALSE(options.showDialog);
    EXPECT_EQ("data/show.tracks", options.tracksPath);
    // The previous check flag and tracks path do not carry over.
    ASSERT_TRUE(Parse({"--watch", "--width", "640"}, options, error)) << error;
    EXPECT_TRUE(options.watch);
    EXPECT_FALSE(options.check);
    EXPECT_TRUE(options.tracksPath.empty());
}

TEST(CommandLine, EditorImpliesAuthorAndWatchAndListensOnLoopbackOnly)
{
    PlayerOptions options;
    std::string error;
    // --editor alone also sets author and watch, and leaves the port at 0.
    ASSERT_TRUE(Parse({"--editor"}, options, error)) << error;
    EXPECT_TRUE(options.editor && options.author && options.watch);
    EXPECT_EQ(0, options.editorPort);
    // A port alone, or with a loopback host in front, gives the same port.
    for (const char *given : {"--editor=8080", "--editor=127.0.0.1:8080", "--editor=localhost:8080"})
    {
        ASSERT_TRUE(Parse({given}, options, error)) << given << ": " << error;
        EXPECT_EQ(8080, options.editorPort) << given;
    }
    // Rows with exact errors: any other host, a port above 65535, and --editor combined with a
    // capture or --check.
    const std::vector<std::pair<std::vector<const char *>, std::string>> refused = {
        {{"--editor=0.0.0.0:8080"},
         "bad value \"0.0.0.0:8080\" for --editor (a port, 0 to 65535; the editor listens on 127.0.0.1 only)"},
        {{"--editor=192.168.1.2:80"},
         "bad value \"192.168.1.2:80\" for --editor (a port, 0 to 65535; the editor listens on 127.0.0.1 only)"},
        {{"--editor=65536"},
         "bad value \"65536\" for --editor (a port, 0 to 65535; the editor listens on 127.0.0.1 only)"},
        {{"--editor", "--capture=o.mp4"}, "--editor is for a windowed run, not a capture or --check"},
        {{"--editor", "--check"}, "--editor is for a windowed run, not a capture or --check"},
    };
    for (const auto &c : refused)
    {
        // options is reused across rows without a reset, relying on each parse starting afresh.
        EXPECT_FALSE(Parse(c.first, options, error)) << c.second;
        EXPECT_EQ(c.second, error);
    }
}

TEST(CommandLine, CaptureChoices)
{
    PlayerOptions options;
    std::string error;
    // -y is a short form of --overwrite, and --chunk=2/3 gives chunk 2 of 3.
    ASSERT_TRUE(Parse({"--capture=o.mkv", "--codec=ffv1", "--stills", "1,2.5,60", "-y", "--chunk=2/3"}, options, error))
        << error;
    EXPECT_EQ(options.codec, "ffv1");
    EXPECT_EQ(options.stills, (std::vector<double>{1.0, 2.5, 60.0}));
    EXPECT_TRUE(options.overwrite);
    EXPECT_EQ(options.chunk, 2);
    EXPECT_EQ(options.chunks, 3);
    ASSERT_TRUE(Parse({"--capture", "o.mp4", "--quality", "0", "--overwrite", "--join", "list.txt"}, options, error));
    EXPECT_EQ(options.quality, 0);
    EXPECT_EQ(options.join, "list.txt");
    // Stills alone need no video, and may start later.
    ASSERT_TRUE(Parse({"--stills=12", "--from=10"}, options, error)) << error;

    // Exact errors, each naming what is allowed: seconds from 0 to 86400, quality from 0 to 51,
    // whole fps from 1 to 1000, three codecs, K from 1 to N, and no empty entry in the stills
    // list. Capture-only options without --capture are refused too.
    const std::vector<std::pair<std::vector<const char *>, std::string>> refused = {
        {{"--capture=o.mp4", "--to=1e19"}, "bad value \"1e19\" for --to (seconds from 0 to 86400)"},
        {{"--capture=o.mp4", "--from=86401"}, "bad value \"86401\" for --from (seconds from 0 to 86400)"},
        {{"--capture=o.mp4", "--quality=52"}, "bad value \"52\" for --quality (a whole number, 0 best to 51 worst)"},
        {{"--capture=o.mp4", "--fps=0.5"}, "bad value \"0.5\" for --fps (whole frames per second, 1 to 1000)"},
        {{"--fps=1001"}, "bad value \"1001\" for --fps (whole frames per second, 1 to 1000)"},
        {{"--capture=o.mp4", "--codec=vp9"}, "bad value \"vp9\" for --codec (h264, ffv1 or png)"},
        {{"--capture=o.mp4", "--chunk=4/3"}, "bad value \"4/3\" for --chunk (K/N, such as 2/3)"},
        {{"--capture=o.mp4", "--chunk=0/3"}, "bad value \"0/3\" for --chunk (K/N, such as 2/3)"},
        {{"--stills=1,,2"}, "bad value \"1,,2\" for --stills (seconds from 0 to 86400, separated by commas)"},
        {{"--codec=h264"}, "--codec, --quality, --chunk and --join need --capture"},
    };
    for (const auto &[args, expected] : refused)
    {
        // args.back() names the option each row is about.
        EXPECT_FALSE(Parse(args, options, error)) << args.back();
        EXPECT_EQ(error, expected);
    }
}
