// artgen: draws every image of the sample presentation into a data directory
// (loader.png at its root, the sprite sheets under images/).
#include <lodepng.h>
#include <morv/Log.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ImageTable.h"

int main(int argc, char **argv)
{
    // Rejects a missing, extra or empty argument, and one that starts with a dash, with exit code
    // 2.
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: artgen DATA_DIRECTORY\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path outDir = argv[1];
    // The column widths match the row printed for each image below.
    std::printf("%-34s %11s %6s %6s %9s %6s\n", "file", "strip", "frame", "frames", "s/frame", "layer");
    for (const artgen::ImageSpec &spec : artgen::Images())
    {
        const fs::path path = outDir / spec.file;
        std::error_code ec;
        // The error code is not checked; if the directory is missing, the encode below fails and
        // is reported there.
        fs::create_directories(path.parent_path(), ec);
        artgen::Canvas strip = artgen::RenderStrip(spec);
        // lodepng returns 0 on success; any other code stops the run with exit 1, leaving earlier
        // files in place.
        unsigned err = lodepng::encode(path.string(), strip.ToRgba8(), static_cast<unsigned>(strip.Width()),
                                       static_cast<unsigned>(strip.Height()));
        if (err != 0)
        {
            morv::LogLine(morv::Severity::Error, "artgen")
                << "cannot write " << path.string() << ": " << lodepng_error_text(err);
            return 1;
        }
        char size[32], frame[32];
        // size is the whole strip; frame is one frame of it.
        std::snprintf(size, sizeof size, "%dx%d", strip.Width(), strip.Height());
        std::snprintf(frame, sizeof frame, "%dx%d", spec.frameWidth, spec.height);
        std::printf("%-34s %11s %6s %6d %9.4g %6.2g\n", spec.file.c_str(), size, frame, spec.frames, spec.frameDuration,
                    spec.layer);
    }
    return 0;
}
