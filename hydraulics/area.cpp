// The image area with its unit.
#include "hydraulics/area.h"

#include <charconv>
#include <cmath>

#include "hydraulics/hydraulic_sums.h"

const char AREA_UNITS_TEXT[] = "um2, mm2, cm2 or m2";

namespace {

// A length unit, and the powers of ten from its square to m2 and to mm2.
struct AreaUnit {
    std::string_view length;
    int toSquareMetres;
    int toSquareMillimetres;
};

constexpr AreaUnit AREA_UNITS[] = {
    {"um", -12, -6}, {"\xC2\xB5m", -12, -6}, {"\xCE\xBCm", -12, -6},  // micro sign and Greek mu
    {"mm", -6, 0},   {"cm", -4, 2},          {"m", 0, 6},
};

// The ways of writing "squared" after the length unit.
constexpr std::string_view SQUARE_MARKS[] = {"2", "\xC2\xB2", "^2"};

// 10^n, exact for n up to 22.
constexpr double powerOfTen(int n) { return n == 0 ? 1.0 : 10.0 * powerOfTen(n - 1); }

// value times 10^power with one rounding: dividing by 10^6 rather than multiplying by the
// inexact 1e-6 keeps "1500000um2" at exactly 1.5 mm2.
double timesPowerOfTen(double value, int power) {
    return power < 0 ? value / powerOfTen(-power) : value * powerOfTen(power);
}

const AreaUnit* findAreaUnit(std::string_view unit) {
    for (const std::string_view mark : SQUARE_MARKS) {
        if (!unit.ends_with(mark)) continue;
        const std::string_view length = unit.substr(0, unit.size() - mark.size());
        for (const AreaUnit& known : AREA_UNITS) {
            if (known.length == length) return &known;
        }
    }
    return nullptr;
}

}  // namespace

AreaProblem parseArea(std::string_view text, Area& area) {
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end == text.data()) return AreaProblem::notANumber;
    std::string_view unit = text.substr(static_cast<std::size_t>(end - text.data()));
    while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
    if (unit.empty()) return AreaProblem::noUnit;
    const AreaUnit* known = findAreaUnit(unit);
    if (known == nullptr) return AreaProblem::unknownUnit;
    if (!(std::isfinite(value) && value > 0.0)) return AreaProblem::notPositive;
    const Area converted{timesPowerOfTen(value, known->toSquareMetres), timesPowerOfTen(value, known->toSquareMillimetres)};
    if (!isComputableSetting(converted.squareMetres) || !isComputableSetting(converted.squareMillimetres)) {
        return AreaProblem::outOfRange;
    }
    area = converted;
    return AreaProblem::none;
}
