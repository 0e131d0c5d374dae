#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace artgen
{

// Straight (not premultiplied) RGBA in 0..1, the form the sprite shaders blend with.
struct Color
{
    float r = 0, g = 0, b = 0, a = 0;
};

struct Vec2
{
    float x = 0, y = 0;
};

// 0xRRGGBB to a colour of the given opacity.
Color Rgb(uint32_t hex, float alpha = 1.0f);
Color Mix(const Color &a, const Color &b, float t);
Color WithAlpha(Color c, float alpha);
// Scales the colour channels only.
Color Scale(Color c, float k);

float Clamp01(float v);
float SmoothStep(float e0, float e1, float v);
float Lerp(float a, float b, float t);

// Signed distances in pixels: negative inside the shape.
float DistCircle(float px, float py, float cx, float cy, float r);
float DistEllipse(float px, float py, float cx, float cy, float rx, float ry);
float DistSegment(float px, float py, float ax, float ay, float bx, float by);
float DistBox(float px, float py, float x0, float y0, float x1, float y1, float radius);
float DistPolygon(float px, float py, const std::vector<Vec2> &points);

// An RGBA image in floats, drawn with anti-aliased shapes: each pixel is covered
// by how far its centre lies inside the shape's signed distance.
class Canvas
{
public:
    Canvas(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Color &At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    const Color &At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Composites c over the pixel with the colour's alpha times coverage.
    void Blend(int x, int y, const Color &c, float coverage = 1.0f);
    // Adds light to the colour channels (alpha grows by the same amount), for glows.
    void AddLight(int x, int y, const Color &c, float amount);

    // Fills every pixel of the box whose centre is inside dist(x, y) < 0.5, with
    // paint(x, y) as colour; both are called with pixel-centre coordinates.
    template <class Dist, class Paint>
    void Fill(float x0, float y0, float x1, float y1, Dist dist, Paint paint)
    {
        int ix0 = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        int iy0 = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        int ix1 = std::min(width_ - 1, static_cast<int>(std::ceil(x1)) + 1);
        int iy1 = std::min(height_ - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = iy0; y <= iy1; ++y)
        {
            for (int x = ix0; x <= ix1; ++x)
            {
                float px = x + 0.5f, py = y + 0.5f;
                float cover = Clamp01(0.5f - dist(px, py));
                if (cover > 0.0f)
                    Blend(x, y, paint(px, py), cover);
            }
        }
    }

    void FillCircle(float cx, float cy, float r, const Color &c);
    void FillEllipse(float cx, float cy, float rx, float ry, const Color &c);
    void FillCapsule(float ax, float ay, float bx, float by, float r, const Color &c);
    void FillRect(float x0, float y0, float x1, float y1, const Color &c, float radius = 0.0f);
    void FillPolygon(const std::vector<Vec2> &points, const Color &c);
    // A soft round light: full strength at the centre, falling to zero at radius.
    void Glow(float cx, float cy, float radius, const Color &c, float strength);
    // Vertical gradient through the stops (position 0..1 from top, colour), over every pixel.
    void VerticalGradient(const std::vector<std::pair<float, Color>> &stops);

    // Composites src over this canvas with its top-left corner at (dx, dy).
    void Draw(const Canvas &src, int dx, int dy, float opacity = 1.0f);
    // Returns a copy blurred by three box passes of the given radius (alpha-weighted).
    Canvas Blurred(int radius) const;

    // 8-bit RGBA rows, top first, with a small ordered dither against banding.
    std::vector<unsigned char> ToRgba8() const;

private:
    int width_, height_;
    std::vector<Color> pixels_;
};

} // namespace artgen
