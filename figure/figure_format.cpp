// Which figure format a file name asks for: the one piece of the figure that needs no
// drawing library.
#include <cctype>

#include "figure/class_figure.h"

namespace {

struct FormatName {
    std::string_view extension;
    FigureFormat format;
};

constexpr FormatName FORMATS[] = {{".png", FigureFormat::png}, {".svg", FigureFormat::svg}, {".pdf", FigureFormat::pdf}};

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    const std::string_view tail = text.substr(text.size() - end.size());
    for (std::size_t i = 0; i < end.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != end[i]) return false;
    }
    return true;
}

}  // namespace

bool figureFormatOf(std::string_view path, FigureFormat& format) {
    for (const FormatName& name : FORMATS) {
        if (endsWithIgnoringCase(path, name.extension)) {
            format = name.format;
            return true;
        }
    }
    return false;
}
