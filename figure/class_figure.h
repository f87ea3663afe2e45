// The figure of the diameter classes for a paper or a screen: per class, the share of the
// conduits and the share of the conductance Kh side by side, so that one sees at once
// that the few wide conduits carry most of the flow. PNG, SVG or PDF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class FigureFormat { png, svg, pdf };

// The figure's size: 240 x 168 points (84.7 x 59.3 mm), the width of one column of a
// journal page, where its 7-point text reads as the page's own small print.
inline constexpr double FIGURE_WIDTH_POINTS = 240.0;
inline constexpr double FIGURE_HEIGHT_POINTS = 168.0;
// A PNG is drawn at 300 dots per inch, the resolution journals ask of figures:
// 1000 x 700 pixels, also a comfortable size on a screen.
inline constexpr double FIGURE_PNG_DPI = 300.0;

// The two colours (Okabe & Ito's palette, told apart by colour-blind readers and in grey
// print): red, green, blue from 0 to 255.
struct FigureColour {
    uint8_t red, green, blue;
};
inline constexpr FigureColour CONDUITS_COLOUR{0, 114, 178};  // blue
inline constexpr FigureColour KH_COLOUR{230, 159, 0};        // orange

// One class of the histogram, bounds in micrometres, shares in percent.
struct FigureClass {
    double fromMicrometres;
    double toMicrometres;
    double percentConduits;
    double percentKh;
};

struct ClassFigure {
    std::string title;     // UTF-8: the set name, or the number of files
    std::string subtitle;  // UTF-8: what the figure counts (conduits, Dh)
    std::string note;      // UTF-8: conduits that have no bar, or empty
    std::vector<FigureClass> classes;
};

// The format that the file name's extension asks for: .png, .svg or .pdf, in any case.
bool figureFormatOf(std::string_view path, FigureFormat& format);

// Why this build cannot draw figures (it was built without cairo and pango), or null
// when it can.
const char* figuresUnavailableReason();

// The figure in memory, for a window to show: width x height pixels, rows from the top,
// each pixel 0x00RRGGBB in a 32-bit word (the layout of a top-down 32-bit DIB). It is the
// same drawing as the files', scaled to the width asked; the height keeps the figure's
// proportions. Empty (0 x 0) when the width is not positive or figures are unavailable.
struct FigurePixels {
    int width;
    int height;
    std::vector<uint32_t> pixels;
};
FigurePixels drawClassFigurePixels(const ClassFigure& figure, int width);

// Draws the figure and replaces the file with it whole: a drawing error or a failed
// write leaves an earlier figure of that name as it was. Returns an empty text, or why
// the figure could not be drawn or written.
std::string writeClassFigure(const std::string& path, FigureFormat format, const ClassFigure& figure);
