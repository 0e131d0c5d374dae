#pragma once

#include "FrameOverlay.h"
#include "GpuHelpers.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvane
{

// What the overlay shows besides the frame's own status.
struct HudState
{
    // Seconds from one frame to the next.
    double frameTime = 0.0;
    bool paused = false;
    // The loop's ends in seconds; negative when not set.
    double loopBegin = -1.0;
    double loopEnd = -1.0;
    // Lines naming what failed to load in the last reload ("data/kelvane.tracks:41: ..."):
    // shown below the status in red, even with the status hidden, until a good reload clears them.
    std::vector<std::string> errors;
};

// The author's overlay: music time, bar, beat and row, tempo, scene, frame
// time and rate, pause and loop, in a small bitmap font at the top left of the
// frame over a dark panel, and below it the errors of the last reload. Drawn through the graphics device in one
// instanced draw; its shaders are part of the program, so any show can use it.
class Hud : public IFrameOverlay
{
public:
    // Text is drawn at a whole-pixel scale that grows with the frame's
    // height (1 below 540 pixels, 2 up to 900, 3 at 1080). Creates its GPU
    // objects on the device, which must outlive it; without a device it
    // draws nothing. The size is that of the window, whose viewport every
    // draw uses.
    Hud(morv::gpu::IGraphicsDevice *device, int width, int height);
    ~Hud() override;
    Hud(const Hud &) = delete;
    Hud &operator=(const Hud &) = delete;

    void SetState(const HudState &state) { state_ = state; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool Visible() const { return visible_; }

    // Draws the lines of the status (when visible) and the errors over the
    // current render target.
    void Draw(const FrameStatus &status) override;

    // The status text the overlay shows, one string a line.
    static std::vector<std::string> Lines(const FrameStatus &status, const HudState &state);
    // The errors as the overlay shows them: each wrapped to lines of at most
    // columns characters (continued lines indented), at most kMaxErrorLines
    // lines, the last one saying how many more there are.
    static std::vector<std::string> ErrorLines(const std::vector<std::string> &errors, size_t columns);
    // Character columns that fit in a frame of that width at that scale.
    static size_t Columns(int width, int scale);
    static constexpr size_t kMaxErrorLines = 6;
    // Pixel scale of the text in a frame of that height.
    static int Scale(int height);
    // Top-left pixel of the first character cell; cells are (kCellWidth,
    // kCellHeight) times the scale apart.
    static constexpr int kMargin = 4;
    static constexpr int kCellWidth = 6;
    static constexpr int kCellHeight = 9;

private:
    // One quad: a character cell or the panel.
    struct Instance
    {
        float x, y, width, height;
        float glyph;
        float red, green, blue, alpha;
    };

    struct Colour
    {
        float red, green, blue;
    };
    void AddText(const std::string &text, int column, int row, Colour colour);

    morv::gpu::IGraphicsDevice *device_;
    int width_;
    int height_;
    int scale_;
    bool visible_ = true;
    HudState state_;
    // The errors last wrapped, and their lines.
    std::vector<std::string> wrappedFor_;
    std::vector<std::string> wrapped_;
    std::vector<Instance> instances_;

    GpuPtr<morv::gpu::ITexture> font_;
    std::unique_ptr<BuiltInPipeline> pipeline_;
    // Holds the quads' places and colours; the quad's input reads it.
    GpuPtr<morv::gpu::IBuffer> instanceBuffer_;
    std::unique_ptr<Quad> quad_;
};

} // namespace kelvane
