#pragma once

#include <string>

struct _cairo;
struct _cairo_surface;

struct Rgb
{
    double r, g, b;
};

// A white picture to draw charts on with cairo, text set with pango.
class Picture
{
public:
    enum class Align
    {
        Left,
        Center,
        Right,
    };

    Picture(int width, int height);
    ~Picture();
    Picture(const Picture &) = delete;
    Picture &operator=(const Picture &) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    void Fill(double x, double y, double width, double height, Rgb color, double alpha = 1.0);
    // A line of the given width; a 1-pixel line on whole coordinates covers
    // the pixels right of and below them exactly.
    void Line(double x0, double y0, double x1, double y1, Rgb color, double lineWidth = 1.0);
    // A polyline through the points, drawn in one stroke.
    void Polyline(const double *xs, const double *ys, int count, Rgb color, double lineWidth);
    // One line of text with its top at y, aligned at x; points in pixels.
    // Bytes that are not UTF-8 show as replacement characters. Returns the
    // text's width.
    double Text(double x, double y, const std::string &text, Rgb color, double points = 9.0, Align align = Align::Left,
                bool bold = false);
    double TextWidth(const std::string &text, double points = 9.0, bool bold = false);
    // Drawing outside the rectangle is cut off until Unclip.
    void Clip(double x, double y, double width, double height);
    void Unclip();

    // False, with error set, when the file cannot be written.
    bool WritePng(const std::string &path, std::string &error);

private:
    int width_, height_;
    _cairo_surface *surface_;
    _cairo *cr_;
};
