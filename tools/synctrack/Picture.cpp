/*
 * Wraps one cairo image surface and its drawing context for the lifetime of a Picture, and draws
 * fills, lines, polylines and pango text straight onto them. The constructor paints the whole
 * surface white. Every draw call sets its own source colour. Clip and Unclip bracket a cairo save
 * and restore pair. WritePng flushes the surface and streams it as PNG through a stdio file.
 */
#include "Picture.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

std::string ValidUtf8(const std::string &text)
{
    // Valid text is passed through unchanged; otherwise g_utf8_make_valid substitutes replacement
    // characters and returns a string that must be freed with g_free.
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    gchar *valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result = valid;
    g_free(valid);
    return result;
}

PangoLayout *MakeLayout(cairo_t *cr, const std::string &text, double points, bool bold)
{
    PangoLayout *layout = pango_cairo_create_layout(cr);
    PangoFontDescription *font = pango_font_description_new();
    pango_font_description_set_family(font, "DejaVu Sans");
    // An absolute size in pango units makes points mean pixels, whatever the resolution.
    pango_font_description_set_absolute_size(font, points * PANGO_SCALE);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so it can be freed right away.
    pango_font_description_free(font);
    // No markup: names are shown as they are.
    const std::string valid = ValidUtf8(text);
    pango_layout_set_text(layout, valid.data(), static_cast<int>(valid.size()));
    return layout;
}

cairo_status_t WriteToFile(void *closure, const unsigned char *data, unsigned int length)
{
    // Any short write fails the whole PNG stream with a write error.
    return std::fwrite(data, 1, length, static_cast<std::FILE *>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                     : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

Picture::Picture(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)),
      cr_(cairo_create(surface_))
{
    Fill(0, 0, width, height, {1, 1, 1});
}

Picture::~Picture()
{
    // The context is destroyed before the surface it draws on.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

void Picture::Fill(double x, double y, double width, double height, Rgb color, double alpha)
{
    cairo_set_source_rgba(cr_, color.r, color.g, color.b, alpha);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_fill(cr_);
}

void Picture::Line(double x0, double y0, double x1, double y1, Rgb color, double lineWidth)
{
    // Half the width moves an axis-aligned line onto pixel centres: a 1-pixel vertical line at x
    // 10 is stroked at 10.5 and covers column 10 exactly. Diagonal lines are not moved.
    const double offset = lineWidth / 2.0;
    cairo_set_source_rgb(cr_, color.r, color.g, color.b);
    cairo_set_line_width(cr_, lineWidth);
    cairo_move_to(cr_, x0 + (x0 == x1 ? offset : 0.0), y0 + (y0 == y1 ? offset : 0.0));
    cairo_line_to(cr_, x1 + (x0 == x1 ? offset : 0.0), y1 + (y0 == y1 ? offset : 0.0));
    cairo_stroke(cr_);
}

void Picture::Polyline(const double *xs, const double *ys, int count, Rgb color, double lineWidth)
{
    // With zero points there is no first point to move to.
    if (count < 1)
        return;
    cairo_set_source_rgb(cr_, color.r, color.g, color.b);
    cairo_set_line_width(cr_, lineWidth);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    cairo_move_to(cr_, xs[0], ys[0]);
    for (int i = 1; i < count; ++i)
        cairo_line_to(cr_, xs[i], ys[i]);
    cairo_stroke(cr_);
}

double Picture::Text(double x, double y, const std::string &text, Rgb color, double points, Align align, bool bold)
{
    PangoLayout *layout = MakeLayout(cr_, text, points, bold);
    int width, height;
    pango_layout_get_pixel_size(layout, &width, &height);
    if (align == Align::Center)
        x -= width / 2.0;
    else if (align == Align::Right)
        x -= width;
    cairo_set_source_rgb(cr_, color.r, color.g, color.b);
    cairo_move_to(cr_, x, y);
    // The layout is drawn with its top-left corner at the current point, which is why y is the top
    // of the text.
    pango_cairo_show_layout(cr_, layout);
    g_object_unref(layout);
    return width;
}

double Picture::TextWidth(const std::string &text, double points, bool bold)
{
    PangoLayout *layout = MakeLayout(cr_, text, points, bold);
    int width, height;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return width;
}

void Picture::Clip(double x, double y, double width, double height)
{
    // Each Clip needs exactly one Unclip, because the restore also resets the source colour and
    // line width saved here.
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, width, height);
    cairo_clip(cr_);
}

void Picture::Unclip()
{
    cairo_restore(cr_);
}

bool Picture::WritePng(const std::string &path, std::string &error)
{
    // Flushing makes any pending drawing land in the pixels before they are encoded.
    cairo_surface_flush(surface_);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        error = std::strerror(errno);
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface_, WriteToFile, file);
    // errno is saved right after the write, before fclose can change it.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (status != CAIRO_STATUS_SUCCESS || !closed)
    {
        error =
            status == CAIRO_STATUS_WRITE_ERROR || !closed ? std::strerror(writeError) : cairo_status_to_string(status);
        // A failed PNG is removed rather than left half written.
        std::remove(path.c_str());
        return false;
    }
    return true;
}
