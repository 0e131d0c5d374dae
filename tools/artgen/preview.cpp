// artgen_preview: lays each scene's layers out roughly as the player shows them
// and writes one still per scene, plus every strip enlarged, for a quick look.
#include <lodepng.h>

#include <cstdio>
#include <map>
#include <string>

#include "ImageTable.h"

namespace
{

// Draws frame `frame` of spec's strip scaled by an integer factor with nearest sampling.
void Place(artgen::Canvas &dst, const artgen::Canvas &strip, const artgen::ImageSpec &spec, int frame, int x, int y,
           int scale)
{
    // Frame i starts at column i * frameWidth of the strip.
    for (int sy = 0; sy < spec.height; ++sy)
        for (int sx = 0; sx < spec.frameWidth; ++sx)
        {
            const artgen::Color &c = strip.At(frame * spec.frameWidth + sx, sy);
            for (int k = 0; k < scale * scale; ++k)
                dst.Blend(x + sx * scale + k % scale, y + sy * scale + k / scale, c);
        }
}

void Save(const artgen::Canvas &c, const std::string &path)
{
    // The encode result is ignored; a failed write is not reported.
    lodepng::encode(path, c.ToRgba8(), static_cast<unsigned>(c.Width()), static_cast<unsigned>(c.Height()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: artgen_preview OUTPUT_DIRECTORY\n");
        return 2;
    }
    const std::string out = argv[1];
    // Every strip is rendered once up front and looked up by file name for both the stills and the
    // enlarged sheets.
    std::map<std::string, std::pair<const artgen::ImageSpec *, artgen::Canvas>> strips;
    for (const artgen::ImageSpec &spec : artgen::Images())
        strips.emplace(spec.file, std::make_pair(&spec, artgen::RenderStrip(spec)));
    auto put = [&](artgen::Canvas &dst, const std::string &file, int frame, int x, int y, int scale) {
        // at throws if a scene names a file that Images() does not list.
        auto &s = strips.at(file);
        Place(dst, s.second, *s.first, frame, x, y, scale);
    };
    struct Item
    {
        const char *file;
        int frame, x, y, scale;
    };
    // Items are listed back to front and drawn in that order, so later items cover earlier ones;
    // negative x shifts wide strips left so that part of them shows.
    const std::map<std::string, std::vector<Item>> scenes = {
        {"intro",
         {{"images/intro/sky.png", 0, 0, 0, 1},
          {"images/intro/stars.png", 1, 600, 40, 1},
          {"images/intro/stars.png", 2, 100, 90, 1},
          {"images/intro/moon.png", 0, 760, 60, 1},
          {"images/intro/mountains.png", 0, -200, 200, 1},
          {"images/intro/dunes.png", 0, -300, 320, 1},
          {"images/intro/campfire.png", 2, 560, 440, 2},
          {"images/intro/wanderer.png", 3, 380, 420, 2}}},
        {"scene2",
         {{"images/scene2/sky.png", 0, 0, 0, 1},
          {"images/scene2/skyline_far.png", 0, -300, 200, 1},
          {"images/scene2/skyline_near.png", 0, -500, 220, 1},
          {"images/scene2/windows.png", 1, 700, 300, 1},
          {"images/scene2/sign.png", 0, 120, 330, 1},
          {"images/scene2/street.png", 0, -400, 480, 1},
          {"images/scene2/robot_dance.png", 2, 420, 330, 2}}},
        {"finale",
         {{"images/finale/sea.png", 0, 0, 0, 1},
          {"images/finale/rays.png", 0, 0, 0, 1},
          {"images/finale/reef_far.png", 0, -200, 300, 1},
          {"images/finale/fish.png", 1, 600, 180, 1},
          {"images/finale/kelp.png", 2, 100, 300, 2},
          {"images/finale/reef_near.png", 0, -600, 360, 1},
          {"images/finale/jellyfish.png", 1, 420, 120, 2},
          {"images/finale/jellyfish.png", 4, 760, 260, 1}}},
    };
    for (const auto &[name, items] : scenes)
    {
        // Every still uses the same fixed 1024×576 size.
        artgen::Canvas still(1024, 576);
        for (const Item &it : items)
            put(still, it.file, it.frame, it.x, it.y, it.scale);
        Save(still, out + "/preview_" + name + ".png");
    }
    // Every animated or small strip, enlarged four times on a grey ground.
    for (const auto &[file, s] : strips)
    {
        const artgen::ImageSpec &spec = *s.first;
        // Strips with frames wider than 256 px are skipped.
        if (spec.frameWidth > 256)
            continue;
        // Frames of 64 px or less are enlarged four times; wider ones twice, so a 128 px frame
        // becomes 256.
        int scale = spec.frameWidth <= 64 ? 4 : 2;
        artgen::Canvas sheet(s.second.Width() * scale, spec.height * scale);
        sheet.FillRect(0, 0, sheet.Width(), sheet.Height(), artgen::Rgb(0x404050));
        for (int i = 0; i < spec.frames; ++i)
            Place(sheet, s.second, spec, i, i * spec.frameWidth * scale, 0, scale);
        // Slashes become underscores so every sheet lands directly in the output directory, e.g.
        // images/finale/fish.png becomes strip_images_finale_fish.png.
        std::string flat = file;
        for (char &c : flat)
            if (c == '/')
                c = '_';
        Save(sheet, out + "/strip_" + flat);
    }
    return 0;
}
