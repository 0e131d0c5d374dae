/*
 * Draws a text panel in the frame's top left corner: status lines for time, bar, tempo, scene,
 * frame time and transport, then wrapped error lines, in a small bitmap font. The constructor
 * turns HudFont into a one-row R8 texture and builds the shaders, an instance buffer and a quad.
 * Draw gathers one instance per drawn character, plus a darkened panel drawn with the font's solid
 * cell, uploads them, and draws them all in one instanced call. Scale multiplies every pixel
 * measure so the text grows with the frame's height. Without a device nothing is built and Draw
 * does nothing.
 */
#include "Hud.h"

#include "HudFont.h"
#include "scene/DrawHelpers.h"
#include "scene/ShaderAccess.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <glm/vec2.hpp>

#include <morv/Gpu.h>

using namespace morv::gpu;

namespace kelvane
{

namespace
{

// Cells of the font texture: printable ASCII from the space, then the solid cell.
constexpr int kFirstCharacter = 32;
// Cell i holds character 32 + i; the last one is the solid cell.
constexpr int kCells = HudFont::kSolid - kFirstCharacter + 1;
constexpr int kFontWidth = kCells * HudFont::kWidth;
// Characters a line shows; longer scene names are cut.
constexpr size_t kLineLength = 56;
// Error lines use the frame's width, up to this many characters.
constexpr size_t kMaxColumns = 200;
// One panel, eight status lines and a full frame of error rows; AddText stops adding at this
// count, so the buffer is never overrun.
constexpr size_t kMaxInstances = 1 + 8 * kLineLength + Hud::kMaxErrorLines * kMaxColumns;

// Each corner from 0 to 1 is stretched over the instance's rectangle, turned into clip space with
// y flipped so that pixel row 0 is the top, and mapped onto the 5 by 7 texels of a glyph.
const char *const kVertexSource = R"(#version 440 core
// One character cell (or the panel) per instance, placed in pixels from the
// frame's top left.
layout(location = 0) in vec2 attrCorner;
layout(location = 1) in vec4 attrRect;
layout(location = 2) in float attrGlyph;
layout(location = 3) in vec4 attrColor;
uniform vec2 uTargetSize;
out gl_PerVertex { vec4 gl_Position; };
out vec2 vCell;
flat out int vGlyph;
flat out vec4 vColor;
void main()
{
    vec2 pixel = attrRect.xy + attrCorner * attrRect.zw;
    gl_Position = vec4(pixel.x / uTargetSize.x * 2.0 - 1.0, 1.0 - pixel.y / uTargetSize.y * 2.0, 0.0, 1.0);
    vCell = attrCorner * vec2(5.0, 7.0);
    vGlyph = int(attrGlyph + 0.5);
    vColor = attrColor;
}
)";

// The texel column is the glyph's cell start (glyph × 5) plus the clamped x within the cell.
const char *const kPixelSource = R"(#version 440 core
// The font's texel under the pixel decides: ink takes the colour, the rest
// is left as it is.
uniform sampler2D uFont;
in vec2 vCell;
flat in int vGlyph;
flat in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main()
{
    ivec2 texel = ivec2(vGlyph * 5 + clamp(int(vCell.x), 0, 4), clamp(int(vCell.y), 0, 6));
    if (texelFetch(uFont, texel, 0).r < 0.5)
        discard;
    fragColor = vColor;
}
)";

// All three numbers are passed every time, and the format uses those it names; the text is cut at
// 63 characters.
std::string Format(const char *format, double a, double b = 0.0, double c = 0.0)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a, b, c);
    return text;
}

// m:ss.mmm
std::string MusicTime(double seconds)
{
    // 125.4567 s becomes 125457 ms, shown as "2:05.457"; negative times show as 0.
    const long long milliseconds = std::llround(std::max(seconds, 0.0) * 1000.0);
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld.%03lld", milliseconds / 60000, milliseconds / 1000 % 60,
                  milliseconds % 1000);
    return text;
}

// bar.beat, both counted from 1, four beats a bar.
std::string BarBeat(double seconds, double tempo)
{
    // 10 s at 120 bpm is 20 beats, so bar 6, beat 1; the small epsilon keeps a product such as
    // 19.9999999 on beat 20. Negative or non-finite values give "-".
    const double beats = std::floor(seconds * tempo / 60.0 + 1.0e-6);
    if (!(beats >= 0.0 && beats < 1.0e9))
        return "-";
    const long long whole = static_cast<long long>(beats);
    return std::to_string(whole / 4 + 1) + "." + std::to_string(whole % 4 + 1);
}

} // namespace

Hud::Hud(IGraphicsDevice *device, int width, int height)
    : device_(device), width_(width), height_(height), scale_(Scale(height))
{
    if (device_ == nullptr)
        return;

    // Texels are 0 except ink at 255, which the pixel shader tells apart at 0.5.
    std::vector<uint8_t> texels(static_cast<size_t>(kFontWidth) * HudFont::kHeight);
    for (int cell = 0; cell < kCells; ++cell)
        for (int y = 0; y < HudFont::kHeight; ++y)
            for (int x = 0; x < HudFont::kWidth; ++x)
                if (HudFont::Ink(static_cast<unsigned char>(kFirstCharacter + cell), x, y))
                    texels[static_cast<size_t>(y) * kFontWidth + cell * HudFont::kWidth + x] = 255;
    font_.reset(device_->CreateTexture());
    TextureDesc desc;
    desc.type = ETextureType::Texture2D;
    desc.width = kFontWidth;
    desc.height = HudFont::kHeight;
    desc.levels = 1;
    desc.format = ETextureFormat::R8;
    font_->Allocate(desc);
    // Nearest filtering keeps each texel sharp when the text is scaled up.
    font_->SetFilter(ETextureFilter::Nearest, ETextureFilter::Nearest, 0);
    ImageRegion region;
    region.format = ETextureFormat::R8;
    region.width = kFontWidth;
    region.height = HudFont::kHeight;
    region.depth = 1;
    if (ITextureImage *image = font_->GetImage(0, 0))
        image->Upload(region, texels.data());

    pipeline_ = std::make_unique<BuiltInPipeline>(*device_, kVertexSource, kPixelSource);
    // The target size is set once, so positions assume the frame size given at construction.
    shader_access::SetIf(shader_access::Variable(pipeline_->VertexShader(), "uTargetSize"),
                         glm::vec2(static_cast<float>(width_), static_cast<float>(height_)));
    // Texture unit 0, the unit Draw binds the font to.
    shader_access::SetIf(shader_access::Variable(pipeline_->PixelShader(), "uFont"), 0);

    instanceBuffer_.reset(device_->CreateBuffer());
    // Sized once for kMaxInstances; Draw uploads no more than that.
    instanceBuffer_->Allocate(static_cast<int>(kMaxInstances * sizeof(Instance)), EBufferFlags::DynamicStorage);

    const unsigned stride = sizeof(Instance);
    quad_ = std::make_unique<Quad>(*device_, 0.0f, 1.0f);
    IVertexInput *input = quad_->Input();
    // Each attribute advances once per instance, not per vertex: four floats from x for the
    // rectangle, the glyph, then four floats from red for the colour.
    input->AddAttribute({instanceBuffer_.get(), 4, EVertexType::Float32, false, offsetof(Instance, x), stride}, 1);
    input->AddAttribute({instanceBuffer_.get(), 1, EVertexType::Float32, false, offsetof(Instance, glyph), stride}, 1);
    input->AddAttribute({instanceBuffer_.get(), 4, EVertexType::Float32, false, offsetof(Instance, red), stride}, 1);
    instances_.reserve(kMaxInstances);
}

Hud::~Hud() = default;

int Hud::Scale(int height)
{
    // About one line of text per 40 lines of the frame.
    return std::max(1, (height + 180) / 360);
}

std::vector<std::string> Hud::Lines(const FrameStatus &status, const HudState &state)
{
    std::vector<std::string> lines;
    const double time = status.time;
    // Bar and row are shown only when there is a tempo.
    if (status.tempo > 0.0f)
        lines.push_back(MusicTime(time) + "  bar " + BarBeat(time, status.tempo) +
                        Format("  row %.0f", std::floor(std::max(status.row, 0.0f))));
    else
        lines.push_back(MusicTime(time) + "  no tempo");
    lines.push_back(Format("%.4g bpm  scene %.0f ", status.tempo, status.sceneIndex) +
                    (status.sceneName.empty() ? std::string("(none)") : status.sceneName));
    lines.push_back(
        Format("%.1f ms  %.0f fps", state.frameTime * 1000.0, state.frameTime > 0.0 ? 1.0 / state.frameTime : 0.0));
    std::string transport = state.paused ? "paused" : "";
    if (state.loopBegin >= 0.0 || state.loopEnd >= 0.0)
    {
        // Without a tempo, loop points are shown as bar.beat at 60 bpm, i.e. one beat a second; a
        // negative point is unset and shows "?".
        const double tempo = status.tempo > 0.0f ? status.tempo : 60.0;
        transport += std::string(transport.empty() ? "" : "  ") + "loop " +
                     (state.loopBegin >= 0.0 ? BarBeat(state.loopBegin, tempo) : std::string("?")) + "-" +
                     (state.loopEnd >= 0.0 ? BarBeat(state.loopEnd, tempo) : std::string("?"));
    }
    if (!transport.empty())
        lines.push_back(transport);
    for (std::string &line : lines)
        if (line.size() > kLineLength)
            line.resize(kLineLength);
    return lines;
}

size_t Hud::Columns(int width, int scale)
{
    // The frame width in unscaled pixels, less both margins, divided by the cell width, then kept
    // within 16 to kMaxColumns.
    const int columns = (width / std::max(scale, 1) - 2 * kMargin) / kCellWidth;
    return static_cast<size_t>(std::clamp(columns, 16, static_cast<int>(kMaxColumns)));
}

std::vector<std::string> Hud::ErrorLines(const std::vector<std::string> &errors, size_t columns)
{
    const std::string indent = "  ";
    // At least ten columns, so an indented line still has eight characters of room.
    columns = std::max(columns, indent.size() + 8);
    // Only the lines shown are made; the rest are counted, in one pass over the text.
    std::vector<std::string> lines;
    size_t total = 0;
    for (const std::string &error : errors)
    {
        size_t at = 0;
        bool first = true;
        while (at < error.size())
        {
            const std::string lead = first ? std::string() : indent;
            const size_t room = columns - lead.size();
            size_t cut = error.size() - at;
            if (cut > room)
            {
                // At a space when one lies in the line's second half, else mid-word.
                const size_t space = error.rfind(' ', at + room);
                // rfind finds the last space at or before at + room; with room 40, a space at
                // offset 30 cuts there, but a space at offset 10 would waste most of the line, so
                // the cut falls at 40.
                cut = space != std::string::npos && space > at + room / 2 ? space - at : room;
            }
            if (lines.size() < kMaxErrorLines)
                lines.push_back(lead + error.substr(at, cut));
            ++total;
            at += cut;
            // Spaces at the cut are skipped so the next line does not begin with them.
            while (at < error.size() && error[at] == ' ')
                ++at;
            first = false;
        }
    }
    // When more lines were made than fit, the last slot gives way to the count of lines left
    // unshown, that slot's own line included.
    if (total > kMaxErrorLines)
    {
        lines.resize(kMaxErrorLines - 1);
        lines.push_back("... " + std::to_string(total - (kMaxErrorLines - 1)) + " more lines on standard error");
    }
    return lines;
}

void Hud::AddText(const std::string &text, int column, int row, Colour colour)
{
    const float origin = static_cast<float>(kMargin * scale_);
    for (size_t i = 0; i < text.size() && instances_.size() < kMaxInstances; ++i)
    {
        // Spaces draw nothing and let the panel show through; anything outside printable ASCII is
        // drawn as '?'.
        unsigned char character = static_cast<unsigned char>(text[i]);
        if (character == ' ')
            continue;
        if (character < kFirstCharacter || character > 126)
            character = '?';
        Instance cell;
        // Pixels from the top left: the scaled margin plus whole cells, each kCellWidth by
        // kCellHeight times the scale.
        cell.x = origin + static_cast<float>((column + static_cast<int>(i)) * kCellWidth * scale_);
        cell.y = origin + static_cast<float>(row * kCellHeight * scale_);
        cell.width = static_cast<float>(HudFont::kWidth * scale_);
        cell.height = static_cast<float>(HudFont::kHeight * scale_);
        cell.glyph = static_cast<float>(character - kFirstCharacter);
        cell.red = colour.red;
        cell.green = colour.green;
        cell.blue = colour.blue;
        cell.alpha = 1.0f;
        instances_.push_back(cell);
    }
}

void Hud::Draw(const FrameStatus &status)
{
    if (device_ == nullptr || pipeline_ == nullptr)
        return;
    // A refused edit is shown even with the status hidden: the picture alone would not tell.
    const std::vector<std::string> lines = visible_ ? Lines(status, state_) : std::vector<std::string>();
    // Wrapped once per change, not once a frame.
    if (state_.errors != wrappedFor_)
    {
        // Wrapping is redone only when the errors change; a vector compare is cheaper than
        // wrapping them again each frame.
        wrapped_ = ErrorLines(state_.errors, Columns(width_, scale_));
        wrappedFor_ = state_.errors;
    }
    const std::vector<std::string> &errors = wrapped_;
    // With no status and no errors, nothing is drawn, not even the panel.
    if (lines.empty() && errors.empty())
        return;
    size_t longest = 0;
    for (const std::string &line : lines)
        longest = std::max(longest, line.size());
    for (const std::string &line : errors)
        longest = std::max(longest, line.size());
    const size_t rows = lines.size() + errors.size();

    instances_.clear();
    Instance panel;
    panel.x = 0.0f;
    panel.y = 0.0f;
    // The panel spans the margin on both sides of the longest line and of all rows.
    panel.width = static_cast<float>((2 * kMargin + static_cast<int>(longest) * kCellWidth - 1) * scale_);
    panel.height = static_cast<float>((2 * kMargin + static_cast<int>(rows) * kCellHeight - 2) * scale_);
    // The solid cell is ink everywhere, so the panel is drawn by the same shader as the text;
    // alpha 0.6 with alpha blending darkens the frame behind it without hiding it.
    panel.glyph = static_cast<float>(kCells - 1);
    panel.red = panel.green = panel.blue = 0.0f;
    panel.alpha = 0.6f;
    instances_.push_back(panel);
    // The transport line (the fourth) stands out; errors are red.
    for (size_t row = 0; row < lines.size(); ++row)
        AddText(lines[row], 0, static_cast<int>(row), row >= 3 ? Colour{1.0f, 0.8f, 0.2f} : Colour{1.0f, 1.0f, 1.0f});
    for (size_t row = 0; row < errors.size(); ++row)
        AddText(errors[row], 0, static_cast<int>(lines.size() + row), Colour{1.0f, 0.35f, 0.3f});

    instanceBuffer_->Upload(0, static_cast<int>(instances_.size() * sizeof(Instance)), instances_.data());
    device_->SetBlendState(AlphaBlend());
    device_->SetShaderPipeline(pipeline_->Pipeline());
    device_->SetTexture(font_.get(), 0);
    device_->DrawIndexedInstanced(quad_->Input(), static_cast<int>(instances_.size()), -1);
    // Pipeline and texture are unbound again after the draw.
    device_->SetShaderPipeline(nullptr);
    device_->SetTexture(nullptr, 0);
}

} // namespace kelvane
