#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{

bool ReadInt(const char *text, int low, int high, int &value)
{
    errno = 0;
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || number < low || number > high)
        return false;
    value = static_cast<int>(number);
    return true;
}

bool ReadSeconds(const char *text, double &value)
{
    errno = 0;
    char *end = nullptr;
    const double number = std::strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !std::isfinite(number) || number < 0.0)
        return false;
    value = number;
    return true;
}

} // namespace

bool ParseCommandLine(int argc, const char *const *argv, PlayerOptions &options, std::string &error)
{
    options = PlayerOptions();
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h")
        {
            options.help = true;
            continue;
        }
        if (option == "--fullscreen")
        {
            options.fullscreen = true;
            options.showDialog = false;
            continue;
        }
        const bool takesValue = option == "--width" || option == "--height" || option == "--capture" ||
                                option == "--fps" || option == "--from" || option == "--to";
        if (!takesValue)
        {
            error = "unknown option \"" + option + "\"";
            return false;
        }
        if (i + 1 >= argc)
        {
            error = "option " + option + " needs a value";
            return false;
        }
        const char *value = argv[++i];
        bool ok = true;
        if (option == "--width")
            ok = ReadInt(value, 1, 16384, options.width);
        else if (option == "--height")
            ok = ReadInt(value, 1, 16384, options.height);
        else if (option == "--fps")
            ok = ReadInt(value, 1, 1000, options.fps);
        else if (option == "--from")
            ok = ReadSeconds(value, options.from);
        else if (option == "--to")
            ok = ReadSeconds(value, options.to);
        else
        {
            options.capturePath = value;
            ok = !options.capturePath.empty();
        }
        if (!ok)
        {
            error = "bad value \"" + std::string(value) + "\" for " + option;
            return false;
        }
        options.showDialog = false;
    }
    if (options.to >= 0.0 && options.to <= options.from)
    {
        error = "--to must be later than --from";
        return false;
    }
    if (options.capturePath.empty() && (options.to >= 0.0 || options.from > 0.0))
    {
        error = "--from and --to need --capture";
        return false;
    }
    return true;
}

std::string UsageText(const std::string &program)
{
    return "usage: " + program + " [options]\n"
           "Plays the presentation in ./data with the plug-ins in ./plugins.\n"
           "Without options a setup dialog asks for the resolution.\n"
           "  --width W --height H   window size in pixels (default 1280 x 720)\n"
           "  --fullscreen           full screen on the primary display\n"
           "  --capture OUT          render offline to a video file (e.g. out.mp4), or to\n"
           "                         numbered PNG frames when OUT ends in /\n"
           "  --fps N                capture frame rate (default 60)\n"
           "  --from S, --to S       capture from/to this music position in seconds\n"
           "  --help                 this text\n";
}
