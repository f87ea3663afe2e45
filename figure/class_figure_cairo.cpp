// The class figure drawn with cairo, its text laid out with pango. One drawing in points
// for every format: PDF and SVG keep it as vectors, a PNG renders it at 300 dpi.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "figure/class_figure.h"
#include "files/safe_write.h"

namespace {

// The plot's frame inside the figure, in points: room on the left for the share's
// labels and title, below for the diameters and their title, above for title and legend.
struct Frame {
    double left, top, right, bottom;
};

constexpr double MARGIN_LEFT = 34.0;
constexpr double MARGIN_RIGHT = 8.0;
constexpr double MARGIN_TOP = 34.0;
constexpr double MARGIN_BOTTOM = 26.0;
constexpr double NOTE_HEIGHT = 8.0;  // one more line above the plot for a note

// Type sizes in points: small print of a journal page, never below 6.
constexpr const char* TITLE_FONT = "DejaVu Sans Bold 8.5";
constexpr const char* TEXT_FONT = "DejaVu Sans 7";
constexpr const char* SMALL_FONT = "DejaVu Sans 6";

constexpr double AXIS_LINE = 0.6;
constexpr double GRID_LINE = 0.4;
constexpr double TICK_LENGTH = 2.5;
constexpr double BOUND_TICK_LENGTH = 1.5;  // an unlabelled class bound
// Class bounds closer than this get no tick of their own: the bars' colours show them.
constexpr double FEWEST_POINTS_BETWEEN_BOUNDS = 2.0;
constexpr double GRID_GREY = 0.85;
constexpr double NOTE_GREY = 0.3;
// The fewest points between two labels of the diameter axis.
constexpr double LABEL_GAP = 5.0;

enum class Align { left, centre, right };

struct Painter {
    cairo_t* cr;
    PangoLayout* layout;
};

void setColour(cairo_t* cr, FigureColour colour) {
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

// Sets the layout's text and font; returns its logical size in points.
void prepareText(Painter& p, const std::string& text, const char* font, double& width, double& height) {
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(p.layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(p.layout, text.c_str(), static_cast<int>(text.size()));
    int w = 0;
    int h = 0;
    pango_layout_get_size(p.layout, &w, &h);
    width = static_cast<double>(w) / PANGO_SCALE;
    height = static_cast<double>(h) / PANGO_SCALE;
}

double textWidth(Painter& p, const std::string& text, const char* font) {
    double width = 0.0;
    double height = 0.0;
    prepareText(p, text, font, width, height);
    return width;
}

// Text whose top edge is at y and whose left edge, centre or right edge is at x.
void drawText(Painter& p, const std::string& text, const char* font, double x, double y, Align align) {
    double width = 0.0;
    double height = 0.0;
    prepareText(p, text, font, width, height);
    const double shift = align == Align::left ? 0.0 : align == Align::centre ? width / 2 : width;
    cairo_move_to(p.cr, x - shift, y);
    pango_cairo_show_layout(p.cr, p.layout);
}

// Text centred at (x, y) both ways.
void drawCentredText(Painter& p, const std::string& text, const char* font, double x, double y) {
    double width = 0.0;
    double height = 0.0;
    prepareText(p, text, font, width, height);
    cairo_move_to(p.cr, x - width / 2, y - height / 2);
    pango_cairo_show_layout(p.cr, p.layout);
}

// A number for an axis label: no trailing zeros, no exponent below a million.
std::string axisNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The share axis: from 0 to a round number above the largest share, with 3 to 6 steps of
// 1, 2, 2.5 or 5 times a power of ten.
struct ShareAxis {
    double top;
    double step;
};

ShareAxis shareAxis(double largest) {
    if (!(largest > 0.0)) return {100.0, 20.0};
    const double magnitude = std::pow(10.0, std::floor(std::log10(largest / 5.0)));
    for (const double multiple : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        const double step = multiple * magnitude;
        if (largest / step <= 5.0) return {std::min(100.0, std::ceil(largest / step) * step), step};
    }
    return {100.0, 20.0};
}

double largestShare(const ClassFigure& figure) {
    double largest = 0.0;
    for (const FigureClass& c : figure.classes) largest = std::max({largest, c.percentConduits, c.percentKh});
    return largest;
}

// The diameter axis: a label every so many classes (1, 2, 5, 10, 20, ...), the fewest
// that keeps the widest label clear of its neighbours.
double diameterLabelStep(Painter& p, double classWidth, double pointsPerMicrometre, double highest) {
    const double widest = textWidth(p, axisNumber(highest), TEXT_FONT);
    for (double decade = 1.0;; decade *= 10.0) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            const double step = classWidth * multiple * decade;
            if (step * pointsPerMicrometre >= widest + LABEL_GAP || decade > 1e9) return step;
        }
    }
}

void drawLegendEntry(Painter& p, FigureColour colour, const std::string& label, double& x, double y) {
    constexpr double SWATCH = 6.0;
    setColour(p.cr, colour);
    cairo_rectangle(p.cr, x, y + 1.5, SWATCH, SWATCH);
    cairo_fill(p.cr);
    cairo_set_source_rgb(p.cr, 0, 0, 0);
    drawText(p, label, TEXT_FONT, x + SWATCH + 2.5, y, Align::left);
    x += SWATCH + 2.5 + textWidth(p, label, TEXT_FONT) + 10.0;
}

// The title on one line, cut with an ellipsis where a long set name would run off the
// figure.
void drawTitle(Painter& p, const std::string& title) {
    constexpr double SIDE = 4.0;
    pango_layout_set_width(p.layout, static_cast<int>((FIGURE_WIDTH_POINTS - 2 * SIDE) * PANGO_SCALE));
    pango_layout_set_ellipsize(p.layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(p.layout, PANGO_ALIGN_CENTER);
    cairo_set_source_rgb(p.cr, 0, 0, 0);
    drawText(p, title, TITLE_FONT, SIDE, 3.0, Align::left);
    pango_layout_set_width(p.layout, -1);
    pango_layout_set_ellipsize(p.layout, PANGO_ELLIPSIZE_NONE);
    pango_layout_set_alignment(p.layout, PANGO_ALIGN_LEFT);
}

// Title, subtitle and legend above the plot; a note, when there is one, under them.
void drawHeading(Painter& p, const ClassFigure& figure) {
    drawTitle(p, figure.title);
    cairo_set_source_rgb(p.cr, NOTE_GREY, NOTE_GREY, NOTE_GREY);
    drawText(p, figure.subtitle, SMALL_FONT, FIGURE_WIDTH_POINTS / 2, 14.0, Align::centre);
    const std::string conduits = "% of conduits";
    const std::string kh = "% of Kh (of \xCE\xA3" "d\xE2\x81\xB4)";
    const double legendWidth = 2 * (6.0 + 2.5 + 10.0) - 10.0 + textWidth(p, conduits, TEXT_FONT) + textWidth(p, kh, TEXT_FONT);
    double x = (FIGURE_WIDTH_POINTS - legendWidth) / 2;
    drawLegendEntry(p, CONDUITS_COLOUR, conduits, x, 22.5);
    drawLegendEntry(p, KH_COLOUR, kh, x, 22.5);
    if (!figure.note.empty()) {
        cairo_set_source_rgb(p.cr, NOTE_GREY, NOTE_GREY, NOTE_GREY);
        drawText(p, figure.note, SMALL_FONT, FIGURE_WIDTH_POINTS / 2, 32.0, Align::centre);
    }
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);
}

void drawShareAxis(Painter& p, const Frame& f, const ShareAxis& axis) {
    const double scale = (f.bottom - f.top) / axis.top;
    cairo_set_line_width(p.cr, GRID_LINE);
    for (double share = axis.step; share <= axis.top + axis.step / 1000; share += axis.step) {
        cairo_set_source_rgb(p.cr, GRID_GREY, GRID_GREY, GRID_GREY);
        line(p.cr, f.left, f.bottom - share * scale, f.right, f.bottom - share * scale);
    }
    cairo_set_source_rgb(p.cr, 0, 0, 0);
    cairo_set_line_width(p.cr, AXIS_LINE);
    for (double share = 0.0; share <= axis.top + axis.step / 1000; share += axis.step) {
        const double y = f.bottom - share * scale;
        line(p.cr, f.left - TICK_LENGTH, y, f.left, y);
        double width = 0.0;
        double height = 0.0;
        prepareText(p, axisNumber(share), TEXT_FONT, width, height);
        drawText(p, axisNumber(share), TEXT_FONT, f.left - TICK_LENGTH - 1.5, y - height / 2, Align::right);
    }
    cairo_save(p.cr);
    cairo_translate(p.cr, 7.0, (f.top + f.bottom) / 2);
    cairo_rotate(p.cr, -std::numbers::pi / 2);
    drawCentredText(p, "Share (%)", TEXT_FONT, 0.0, 0.0);
    cairo_restore(p.cr);
}

// The diameter axis: a tick at every class bound, so that a bar's width reads as its
// class's width, and a longer, labelled tick every so many classes.
void drawDiameterAxis(Painter& p, const Frame& f, double classWidth, double highest) {
    const double scale = (f.right - f.left) / highest;
    cairo_set_source_rgb(p.cr, 0, 0, 0);
    cairo_set_line_width(p.cr, AXIS_LINE);
    // Both axis lines over the bars, which start right at the share axis.
    line(p.cr, f.left, f.top, f.left, f.bottom);
    line(p.cr, f.left, f.bottom, f.right, f.bottom);
    const long bounds = std::lround(std::floor(highest / classWidth * (1 + 1e-9)));
    if (classWidth * scale >= FEWEST_POINTS_BETWEEN_BOUNDS) {
        for (long i = 0; i <= bounds; ++i) {
            const double x = f.left + static_cast<double>(i) * classWidth * scale;
            line(p.cr, x, f.bottom, x, f.bottom + BOUND_TICK_LENGTH);
        }
    }
    const double step = diameterLabelStep(p, classWidth, scale, highest);
    const long labels = std::lround(std::floor(highest / step * (1 + 1e-9)));
    for (long i = 0; i <= labels; ++i) {
        const double micrometres = static_cast<double>(i) * step;
        const double x = f.left + micrometres * scale;
        line(p.cr, x, f.bottom, x, f.bottom + TICK_LENGTH);
        drawText(p, axisNumber(micrometres), TEXT_FONT, x, f.bottom + TICK_LENGTH + 1.0, Align::centre);
    }
    drawText(p, "Circularized diameter (\xC2\xB5m)", TEXT_FONT, (f.left + f.right) / 2, f.bottom + 14.0, Align::centre);
}

void drawBar(cairo_t* cr, FigureColour colour, double x, double width, double bottom, double height) {
    if (!(height > 0.0)) return;  // an empty class has no bar
    setColour(cr, colour);
    cairo_rectangle(cr, x, bottom - height, width, height);
    cairo_fill(cr);
}

// A histogram: each class's two bars share its width between its bounds, touching, the
// conduits' on the left half and Kh's on the right, so a bar pair is as wide as its class.
void drawBars(Painter& p, const Frame& f, const ClassFigure& figure, double highest, const ShareAxis& axis) {
    const double xScale = (f.right - f.left) / highest;
    const double yScale = (f.bottom - f.top) / axis.top;
    for (const FigureClass& c : figure.classes) {
        const double left = f.left + c.fromMicrometres * xScale;
        const double middle = f.left + (c.fromMicrometres + c.toMicrometres) / 2 * xScale;
        const double right = f.left + c.toMicrometres * xScale;
        drawBar(p.cr, CONDUITS_COLOUR, left, middle - left, f.bottom, c.percentConduits * yScale);
        drawBar(p.cr, KH_COLOUR, middle, right - middle, f.bottom, c.percentKh * yScale);
    }
}

void drawFigure(cairo_t* cr, const ClassFigure& figure) {
    // Text in points (72 per inch, the drawing's unit), its shapes unhinted, so that every
    // format lays out alike.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoContext* context = pango_layout_get_context(layout);
    pango_cairo_context_set_resolution(context, 72.0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_layout_context_changed(layout);
    Painter p{cr, layout};

    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    const Frame frame{MARGIN_LEFT, MARGIN_TOP + (figure.note.empty() ? 0.0 : NOTE_HEIGHT),
                      FIGURE_WIDTH_POINTS - MARGIN_RIGHT, FIGURE_HEIGHT_POINTS - MARGIN_BOTTOM};
    const double classWidth = figure.classes.empty() ? 10.0 : figure.classes.front().toMicrometres - figure.classes.front().fromMicrometres;
    const double highest = figure.classes.empty() ? classWidth : figure.classes.back().toMicrometres;
    const ShareAxis axis = shareAxis(largestShare(figure));
    drawHeading(p, figure);
    drawShareAxis(p, frame, axis);
    drawBars(p, frame, figure, highest, axis);
    drawDiameterAxis(p, frame, classWidth, highest);
    g_object_unref(layout);
}

// cairo hands the finished bytes over piece by piece; they are kept in memory, so that
// the file is written whole, or not at all, once the figure is complete.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The figure in pixels, scaled from points to the width given; the height keeps the
// figure's proportions.
cairo_surface_t* drawnImage(const ClassFigure& figure, int width) {
    const double scale = width / FIGURE_WIDTH_POINTS;
    const int height = static_cast<int>(std::lround(FIGURE_HEIGHT_POINTS * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    drawFigure(cr, figure);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return surface;
}

// A vector format's surface, in points, its bytes kept in memory.
cairo_surface_t* vectorSurface(std::string& bytes, FigureFormat format) {
    if (format == FigureFormat::pdf) {
        return cairo_pdf_surface_create_for_stream(appendBytes, &bytes, FIGURE_WIDTH_POINTS, FIGURE_HEIGHT_POINTS);
    }
    cairo_surface_t* surface = cairo_svg_surface_create_for_stream(appendBytes, &bytes, FIGURE_WIDTH_POINTS, FIGURE_HEIGHT_POINTS);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
    return surface;
}

std::string statusText(cairo_status_t status) {
    return status == CAIRO_STATUS_SUCCESS ? std::string() : std::string(cairo_status_to_string(status));
}

// The figure's file, drawn in memory: a PNG's pixels at 300 dpi, a vector format in
// points. An empty text, or why it could not be drawn.
std::string drawClassFigure(std::string& bytes, FigureFormat format, const ClassFigure& figure) {
    if (format == FigureFormat::png) {
        cairo_surface_t* image = drawnImage(figure, static_cast<int>(std::lround(FIGURE_WIDTH_POINTS * FIGURE_PNG_DPI / 72)));
        cairo_status_t status = cairo_surface_status(image);
        if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(image, appendBytes, &bytes);
        cairo_surface_destroy(image);
        return statusText(status);
    }
    cairo_surface_t* surface = vectorSurface(bytes, format);
    cairo_t* cr = cairo_create(surface);
    drawFigure(cr, figure);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return statusText(status);
}

}  // namespace

const char* figuresUnavailableReason() { return nullptr; }

FigurePixels drawClassFigurePixels(const ClassFigure& figure, int width) {
    FigurePixels image{0, 0, {}};
    if (width <= 0) return image;
    cairo_surface_t* surface = drawnImage(figure, width);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        image.width = cairo_image_surface_get_width(surface);
        image.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width),
                        data + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(image.width) * 4);
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

std::string writeClassFigure(const std::string& path, FigureFormat format, const ClassFigure& figure) {
    std::string bytes;
    std::string problem = drawClassFigure(bytes, format, figure);
    if (!problem.empty()) return problem;
    // A kill or a full disk leaves the old figure, never a truncated one.
    return writeFailureText(writeFileWhole(path, bytes));
}
