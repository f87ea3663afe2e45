// The overlay, drawn with cairo: the wall dark, counted lumina in the colour of their d,
// excluded ones outlined in magenta with their reason's initial, and the colour scale in a
// strip below the image.
#include "tools/measure_overlay.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "files/safe_write.h"

namespace {

// The largest side of the drawn image; larger images are scaled down to it.
constexpr double LARGEST_SIDE = 4096.0;
constexpr int LEGEND_HEIGHT = 56;
// The surface is never narrower than this, so with the 24 units of margin the legend bar always
// gets its full 240.
constexpr int MIN_WIDTH = 360;
// The largest bounding box, 4194304 cells, for which an outline mask is built; a lumen with a
// larger box is filled grey but not outlined.
constexpr std::size_t MAX_OUTLINE_BOX = std::size_t{1} << 22;

struct Rgb {
    double r, g, b;
};

// Stops of a perceptually even scale from dark blue through green to yellow.
constexpr std::array<Rgb, 5> SCALE = {{{0.267, 0.005, 0.329}, {0.231, 0.322, 0.545}, {0.129, 0.569, 0.549},
                                        {0.369, 0.788, 0.384}, {0.993, 0.906, 0.144}}};
constexpr Rgb WALL = {0.12, 0.12, 0.12};
constexpr Rgb EXCLUDED_FILL = {0.55, 0.55, 0.55};
constexpr Rgb OUTLINE = {0.95, 0.10, 0.75};

Rgb scaleColour(double t) {
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0) * (SCALE.size() - 1);
    // t 1 gives position 4; clamping i to 3 keeps i + 1 inside the table and gives f 1, the last
    // stop.
    const auto i = std::min<std::size_t>(static_cast<std::size_t>(t), SCALE.size() - 2);
    const double f = t - static_cast<double>(i);
    return {SCALE[i].r + f * (SCALE[i + 1].r - SCALE[i].r), SCALE[i].g + f * (SCALE[i + 1].g - SCALE[i].g),
            SCALE[i].b + f * (SCALE[i + 1].b - SCALE[i].b)};
}

void setColour(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void fillRuns(cairo_t* cr, const LuminaImage& image, const Lumen& lumen) {
    for (uint64_t i = lumen.firstRun; i < lumen.firstRun + lumen.runCount; ++i) {
        const PixelRun& run = image.runs[i];
        // Each run is one pixel row from x0 up to x1, x1 not included; all of a lumen's runs go
        // into one path that is filled once.
        cairo_rectangle(cr, run.x0, run.y, run.x1 - run.x0, 1);
    }
    cairo_fill(cr);
}

// The lumen's pixels with a 4-neighbour outside it, drawn as small squares.
void outlineRuns(cairo_t* cr, const LuminaImage& image, const Lumen& lumen) {
    int32_t left = INT32_MAX, right = 0;
    const PixelRun* runs = image.runs.data() + lumen.firstRun;
    for (uint64_t i = 0; i < lumen.runCount; ++i) left = std::min(left, runs[i].x0), right = std::max(right, runs[i].x1);
    // Top is the first run's row and bottom the last run's, so the runs must come in row order.
    const int32_t top = runs[0].y, rows = runs[lumen.runCount - 1].y - top + 1, cols = right - left;
    if (static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) > MAX_OUTLINE_BOX) return;
    // One cell of padding on every side, so the neighbours of border pixels read 0 without bounds
    // checks.
    std::vector<uint8_t> in(static_cast<std::size_t>((rows + 2) * (cols + 2)), 0);
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return in[static_cast<std::size_t>((y - top + 1) * (cols + 2) + (x - left + 1))]; };
    for (uint64_t i = 0; i < lumen.runCount; ++i) {
        for (int32_t x = runs[i].x0; x < runs[i].x1; ++x) at(x, runs[i].y) = 1;
    }
    for (uint64_t i = 0; i < lumen.runCount; ++i) {
        for (int32_t x = runs[i].x0, y = runs[i].y; x < runs[i].x1; ++x) {
            // A pixel is drawn when any 4-neighbour lies outside the lumen: in a 3 by 3 square the
            // 8 border pixels are drawn and the centre is not.
            if (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1)) cairo_rectangle(cr, x, y, 1, 1);
        }
    }
    cairo_fill(cr);
}

void drawInitial(cairo_t* cr, const LumenMeasure& m, PixelSize pixel, const std::string& reason, double scale) {
    // reason must be non-empty; drawOverlay calls this only for excluded lumina, whose reason is.
    const char initial[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0]))), '\0'};
    cairo_save(cr);
    // With the identity matrix the letter is 11 units in the output whatever the scale, so the
    // position is converted by hand: micrometres over the pixel's micrometres give image pixels,
    // times scale give output pixels, and move_to sets the baseline start, shifted left and down
    // from the lumen's centre.
    cairo_identity_matrix(cr);
    cairo_set_font_size(cr, 11.0);
    setColour(cr, OUTLINE);
    cairo_move_to(cr, m.xMicrometres / pixel.xMicrometres * scale - 3.5, m.yMicrometres / pixel.yMicrometres * scale + 4.0);
    cairo_show_text(cr, initial);
    cairo_restore(cr);
}

void drawLegend(cairo_t* cr, double top, double width, double low, double high, std::size_t excluded) {
    // 12 units of margin on the left; the bar sits 8 units below the strip's top.
    const double barLeft = 12, barWidth = std::min(240.0, width - 24), barTop = top + 8, barHeight = 14;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(barLeft, 0, barLeft + barWidth, 0);
    for (std::size_t i = 0; i < SCALE.size(); ++i) {
        // Stops at i/4, the same spacing scaleColour uses, so the bar matches the fills.
        cairo_pattern_add_color_stop_rgb(gradient, static_cast<double>(i) / (SCALE.size() - 1), SCALE[i].r, SCALE[i].g, SCALE[i].b);
    }
    cairo_set_source(cr, gradient);
    cairo_rectangle(cr, barLeft, barTop, barWidth, barHeight);
    cairo_fill(cr);
    // cairo_set_source keeps its own reference to the pattern, so it can be released here.
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_font_size(cr, 11.0);
    char text[128];
    std::snprintf(text, sizeof text, "%.1f", low);
    cairo_move_to(cr, barLeft, barTop + barHeight + 14);
    cairo_show_text(cr, text);
    std::snprintf(text, sizeof text, "%.1f \u00b5m: d of equal conductance", high);
    cairo_move_to(cr, barLeft + barWidth - 28, barTop + barHeight + 14);
    cairo_show_text(cr, text);
    std::snprintf(text, sizeof text, "E edge, M min-area: %zu not counted", excluded);
    setColour(cr, OUTLINE);
    cairo_move_to(cr, barLeft + barWidth + 16, barTop + 11);
    // The count of excluded lumina is drawn only when its start falls inside the surface.
    if (barLeft + barWidth + 16 < width) cairo_show_text(cr, text);
}

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    // cairo's PNG stream callback: each chunk is appended to the string passed as closure, so the
    // whole PNG collects in memory.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string drawOverlay(const std::string& path, const LuminaImage& image, const std::vector<LumenMeasure>& measures,
                        const std::vector<OverlayLumen>& lumina, PixelSize pixel) {
    // Never enlarges: an 8192 by 3000 image gets scale 0.5 and is drawn 4096 by 1500, while a 1000
    // by 800 one keeps scale 1.
    const double scale = std::min(1.0, LARGEST_SIDE / std::max(image.width, image.height));
    const int width = std::max(MIN_WIDTH, static_cast<int>(std::ceil(image.width * scale)));
    const int imageHeight = static_cast<int>(std::ceil(image.height * scale));
    // The surface is the scaled image plus the legend strip below it; columns beyond a narrow
    // image stay black.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, imageHeight + LEGEND_HEIGHT);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // From here on drawing is in image pixel coordinates; antialiasing is off so the pixel squares
    // stay sharp.
    cairo_scale(cr, scale, scale);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setColour(cr, WALL);
    cairo_rectangle(cr, 0, 0, image.width, image.height);
    cairo_fill(cr);
    // First pass: the range of d over counted lumina with a finite d, for the colour scale.
    double low = INFINITY, high = -INFINITY;
    std::size_t excluded = 0;
    // lumina, measures and image.lumina are indexed together, so measures and image.lumina need at
    // least lumina.size() entries.
    for (std::size_t l = 0; l < lumina.size(); ++l) {
        if (!lumina[l].excluded.empty() || !std::isfinite(measures[l].circularizedMicrometres)) continue;
        low = std::min(low, measures[l].circularizedMicrometres);
        high = std::max(high, measures[l].circularizedMicrometres);
    }
    for (std::size_t l = 0; l < lumina.size(); ++l) {
        const Lumen& lumen = image.lumina[l];
        if (lumina[l].excluded.empty()) {
            // Normalised to the range: low 10, high 30 and d 20 give 0.5; with one value or none
            // high is not above low and every counted lumen gets 0.5, while a counted lumen with a
            // non-finite d gives NaN, which scaleColour draws in the first stop.
            setColour(cr, scaleColour(high > low ? (measures[l].circularizedMicrometres - low) / (high - low) : 0.5));
            fillRuns(cr, image, lumen);
            continue;
        }
        ++excluded;
        setColour(cr, EXCLUDED_FILL);
        fillRuns(cr, image, lumen);
        setColour(cr, OUTLINE);
        outlineRuns(cr, image, lumen);
    }
    // Initials are drawn after every fill so that no later lumen covers them.
    for (std::size_t l = 0; l < lumina.size(); ++l) {
        if (!lumina[l].excluded.empty()) drawInitial(cr, measures[l], pixel, lumina[l].excluded, scale);
    }
    // The legend is drawn in unscaled surface coordinates, with default antialiasing for its
    // gradient and text.
    cairo_identity_matrix(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // With no counted lumen low and high are still infinite, and the legend shows 0 for both.
    drawLegend(cr, imageHeight, width, std::isfinite(low) ? low : 0, std::isfinite(high) ? high : 0, excluded);
    cairo_surface_flush(surface);
    // Encoded in memory, then written whole: an overlay is never left half-written.
    std::string png;
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendPng, &png);
    // Both are released before either return below.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // A failed encoding returns cairo's own words for the status, and nothing is written.
    if (status != CAIRO_STATUS_SUCCESS) return cairo_status_to_string(status);
    const WriteOutcome outcome = writeFileWhole(path, png);
    // Empty when written, otherwise the writer's words for the failure.
    return outcome ? std::string() : writeFailureText(outcome);
}
