// The figure in a build without cairo and pango: the options are there, the drawing is not.
#include "figure/class_figure.h"

const char* figuresUnavailableReason() {
    return "this build draws no figures (cairo and pango were not found when it was built)";
}

std::string writeClassFigure(const std::string&, FigureFormat, const ClassFigure&) { return figuresUnavailableReason(); }

FigurePixels drawClassFigurePixels(const ClassFigure&, int) { return {0, 0, {}}; }
