/*
 * The float RGBA canvas of artgen and its helpers: colour arithmetic, signed distance functions
 * and the drawing methods built on them. Each FillX passes Fill a bounding box, a distance lambda
 * and a constant colour; Fill turns each pixel centre's distance into coverage and composites it
 * through Blend. Glow and AddLight brighten pixels instead of covering them, Blurred softens a
 * copy through premultiplied box passes, and ToRgba8 quantises the result to dithered bytes for
 * saving.
 */
#include "Canvas.h"

namespace artgen
{

// Each byte is divided by 255: 0xff8000 gives r 1, g 128/255 ≈ 0.502 and b 0.
Color Rgb(uint32_t hex, float alpha)
{
    return Color{((hex >> 16) & 0xff) / 255.0f, ((hex >> 8) & 0xff) / 255.0f, (hex & 0xff) / 255.0f, alpha};
}

// Every channel, alpha too, moves linearly from a at t = 0 to b at t = 1; t is not clamped.
Color Mix(const Color &a, const Color &b, float t)
{
    return Color{Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

Color WithAlpha(Color c, float alpha)
{
    c.a = alpha;
    return c;
}

Color Scale(Color c, float k)
{
    c.r *= k;
    c.g *= k;
    c.b *= k;
    return c;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float SmoothStep(float e0, float e1, float v)
{
    // t is clamped to 0..1 and eased with 3t² − 2t³, so a value halfway between the edges gives
    // 0.5 and the ends have zero slope.
    float t = Clamp01((v - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

float DistCircle(float px, float py, float cx, float cy, float r)
{
    return std::hypot(px - cx, py - cy) - r;
}

float DistEllipse(float px, float py, float cx, float cy, float rx, float ry)
{
    // Scaled circle distance: exact on the axes, close enough elsewhere for small radii ratios.
    float k = std::hypot((px - cx) / rx, (py - cy) / ry);
    // k is exactly 1 on the ellipse, so the sign of the result is right on both sides of the
    // outline.
    return (k - 1.0f) * std::min(rx, ry);
}

float DistSegment(float px, float py, float ax, float ay, float bx, float by)
{
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Projects p onto the segment and clamps it to the ends; a zero-length segment measures to
    // point a.
    float t = len2 > 0.0f ? Clamp01(((px - ax) * dx + (py - ay) * dy) / len2) : 0.0f;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

float DistBox(float px, float py, float x0, float y0, float x1, float y1, float radius)
{
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    // The half extents shrink by the corner radius, and the radius is taken off at the end, which
    // rounds the corners without changing the outer bounds.
    float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // Outside, the distance to the nearest edge or corner; inside, max(qx, qy) is the negative gap
    // to the closest edge.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float DistPolygon(float px, float py, const std::vector<Vec2> &points)
{
    // j starts at n − 1, so at least one point is needed; FillPolygon only calls this with three
    // or more.
    float best = 1e30f;
    bool inside = false;
    size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const Vec2 &a = points[i];
        const Vec2 &b = points[j];
        best = std::min(best, DistSegment(px, py, a.x, a.y, b.x, b.y));
        // Even-odd rule: a ray to the right flips inside for each edge that straddles py and
        // crosses to the right of px; straddling guarantees b.y ≠ a.y, so the division is defined.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

// Every pixel starts as the default Color, all zero and so fully transparent.
Canvas::Canvas(int width, int height) : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height) {}

void Canvas::Blend(int x, int y, const Color &c, float coverage)
{
    if (!Inside(x, y))
        return;
    // Effective source alpha; nothing is drawn when it is zero.
    float sa = Clamp01(c.a * coverage);
    if (sa <= 0.0f)
        return;
    Color &d = At(x, y);
    // Source-over in straight alpha: out alpha is sa + da(1 − sa), and the colour is the
    // alpha-weighted mix divided back by it. Half-opaque red over opaque blue gives alpha 1, r
    // 0.5, b 0.5.
    float outA = sa + d.a * (1.0f - sa);
    // Only reached when both source and destination are transparent.
    if (outA <= 0.0f)
        return;
    float kd = d.a * (1.0f - sa);
    d.r = (c.r * sa + d.r * kd) / outA;
    d.g = (c.g * sa + d.g * kd) / outA;
    d.b = (c.b * sa + d.b * kd) / outA;
    d.a = outA;
}

void Canvas::AddLight(int x, int y, const Color &c, float amount)
{
    if (!Inside(x, y) || amount <= 0.0f)
        return;
    Color &d = At(x, y);
    // Light on a transparent pixel becomes a pixel of the light's own colour.
    float newA = Clamp01(d.a + amount);
    // The old colour is weighted by its share of the new alpha and the light by amount/newA, with
    // each channel capped at 1. On an opaque pixel newA stays 1, so the colour simply gains c ×
    // amount.
    float wOld = d.a / std::max(newA, 1e-6f);
    d.r = std::min(1.0f, d.r * wOld + c.r * amount / std::max(newA, 1e-6f));
    d.g = std::min(1.0f, d.g * wOld + c.g * amount / std::max(newA, 1e-6f));
    d.b = std::min(1.0f, d.b * wOld + c.b * amount / std::max(newA, 1e-6f));
    d.a = newA;
}

void Canvas::FillCircle(float cx, float cy, float r, const Color &c)
{
    // The circle's bounding box; Fill pads it by a pixel for the anti-aliased edge.
    Fill(
        cx - r, cy - r, cx + r, cy + r, [&](float x, float y) { return DistCircle(x, y, cx, cy, r); },
        [&](float, float) { return c; });
}

void Canvas::FillEllipse(float cx, float cy, float rx, float ry, const Color &c)
{
    Fill(
        cx - rx, cy - ry, cx + rx, cy + ry, [&](float x, float y) { return DistEllipse(x, y, cx, cy, rx, ry); },
        [&](float, float) { return c; });
}

void Canvas::FillCapsule(float ax, float ay, float bx, float by, float r, const Color &c)
{
    Fill(
        std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r,
        [&](float x, float y) { return DistSegment(x, y, ax, ay, bx, by) - r; }, [&](float, float) { return c; });
}

void Canvas::FillRect(float x0, float y0, float x1, float y1, const Color &c, float radius)
{
    Fill(
        x0, y0, x1, y1, [&](float x, float y) { return DistBox(x, y, x0, y0, x1, y1, radius); },
        [&](float, float) { return c; });
}

void Canvas::FillPolygon(const std::vector<Vec2> &points, const Color &c)
{
    if (points.size() < 3)
        return;
    // The bounding box is the span of the vertices.
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vec2 &p : points)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    Fill(
        x0, y0, x1, y1, [&](float x, float y) { return DistPolygon(x, y, points); }, [&](float, float) { return c; });
}

void Canvas::Glow(float cx, float cy, float radius, const Color &c, float strength)
{
    // The square around the glow, cut to the canvas.
    int x0 = std::max(0, static_cast<int>(cx - radius)), x1 = std::min(width_ - 1, static_cast<int>(cx + radius));
    int y0 = std::max(0, static_cast<int>(cy - radius)), y1 = std::min(height_ - 1, static_cast<int>(cy + radius));
    for (int y = y0; y <= y1; ++y)
    {
        for (int x = x0; x <= x1; ++x)
        {
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) / radius;
            if (d >= 1.0f)
                continue;
            // Quadratic falloff: at half the radius a pixel gets a quarter of the strength.
            float k = (1.0f - d) * (1.0f - d);
            AddLight(x, y, c, k * strength);
        }
    }
}

void Canvas::VerticalGradient(const std::vector<std::pair<float, Color>> &stops)
{
    for (int y = 0; y < height_; ++y)
    {
        // t is measured at the pixel centre; stops must be non-empty and sorted by position.
        float t = (y + 0.5f) / height_;
        Color c = stops.front().second;
        for (size_t i = 1; i < stops.size(); ++i)
        {
            // The first stop at or beyond t closes the span; the colour eases between its two
            // ends. Past the last stop the last colour stays, and a zero-length span takes the
            // later colour.
            if (t <= stops[i].first)
            {
                float span = stops[i].first - stops[i - 1].first;
                float u = span > 0.0f ? (t - stops[i - 1].first) / span : 1.0f;
                c = Mix(stops[i - 1].second, stops[i].second, SmoothStep(0.0f, 1.0f, Clamp01(u)));
                break;
            }
            c = stops[i].second;
        }
        for (int x = 0; x < width_; ++x)
            At(x, y) = c;
    }
}

// No clipping is needed here, because Blend ignores pixels outside this canvas.
void Canvas::Draw(const Canvas &src, int dx, int dy, float opacity)
{
    for (int y = 0; y < src.height_; ++y)
        for (int x = 0; x < src.width_; ++x)
            Blend(x + dx, y + dy, src.At(x, y), opacity);
}

Canvas Canvas::Blurred(int radius) const
{
    // Blur premultiplied values so transparent pixels do not darken the edges.
    std::vector<Color> a(pixels_.size()), b(pixels_.size());
    for (size_t i = 0; i < pixels_.size(); ++i)
    {
        const Color &p = pixels_[i];
        a[i] = Color{p.r * p.a, p.g * p.a, p.b * p.a, p.a};
    }
    // A sliding window sum: each pixel adds the value entering the window and subtracts the one
    // leaving, so the cost does not grow with the radius. Clamped indices repeat the edge pixels
    // beyond the border.
    auto pass = [&](std::vector<Color> &from, std::vector<Color> &to, bool horizontal) {
        int outer = horizontal ? height_ : width_, inner = horizontal ? width_ : height_;
        // The window holds 2r + 1 pixels, so radius 4 divides by 9.
        float norm = 1.0f / (2 * radius + 1);
        for (int o = 0; o < outer; ++o)
        {
            auto idx = [&](int i) {
                i = std::clamp(i, 0, inner - 1);
                return horizontal ? static_cast<size_t>(o) * width_ + i : static_cast<size_t>(i) * width_ + o;
            };
            Color sum;
            for (int i = -radius; i <= radius; ++i)
            {
                const Color &p = from[idx(i)];
                sum.r += p.r, sum.g += p.g, sum.b += p.b, sum.a += p.a;
            }
            for (int i = 0; i < inner; ++i)
            {
                to[idx(i)] = Color{sum.r * norm, sum.g * norm, sum.b * norm, sum.a * norm};
                const Color &add = from[idx(i + radius + 1)];
                const Color &sub = from[idx(i - radius)];
                sum.r += add.r - sub.r, sum.g += add.g - sub.g, sum.b += add.b - sub.b, sum.a += add.a - sub.a;
            }
        }
    };
    // Three horizontal and vertical pass pairs approximate a Gaussian; every second pass writes
    // back into a, where the result ends.
    for (int k = 0; k < 3; ++k)
    {
        pass(a, b, true);
        pass(b, a, false);
    }
    Canvas out(width_, height_);
    for (size_t i = 0; i < a.size(); ++i)
    {
        const Color &p = a[i];
        // Divides the premultiplied colour by alpha again; pixels with almost no alpha become
        // transparent black.
        out.pixels_[i] = p.a > 1e-6f ? Color{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : Color{};
    }
    return out;
}

std::vector<unsigned char> Canvas::ToRgba8() const
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<unsigned char> out(pixels_.size() * 4);
    for (int y = 0; y < height_; ++y)
    {
        for (int x = 0; x < width_; ++x)
        {
            const Color &p = At(x, y);
            // A 4×4 Bayer threshold between 1/32 and 31/32 is added before truncation, so a value
            // of 100.4 becomes 101 on 6 of the 16 positions, where the threshold reaches 0.6 or
            // more.
            float dither = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
            float ch[4] = {p.r, p.g, p.b, p.a};
            for (int i = 0; i < 4; ++i)
            {
                float v = Clamp01(ch[i]) * 255.0f;
                // Fully transparent and fully opaque alpha stays exact.
                int q = (i == 3 && (v <= 0.0f || v >= 255.0f)) ? static_cast<int>(v) : static_cast<int>(v + dither);
                // The cap catches 255 plus dither.
                out[(static_cast<size_t>(y) * width_ + x) * 4 + i] = static_cast<unsigned char>(std::min(q, 255));
            }
        }
    }
    return out;
}

} // namespace artgen
