// Reading units of length and pixel sizes as people write them.
#include "tables/length_unit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "cli/options.h"
#include "core/data_file.h"

namespace {

// Entries are tried in this order by both lookups below; a name is matched against the whole text
// in findLengthUnit and against the text's end in readPixelLength.
constexpr LengthUnit LENGTH_UNITS[] = {
    {"um", -6, "0.000001"},     {"\xC2\xB5m", -6, "0.000001"}, {"\xCE\xBCm", -6, "0.000001"},
    {"micron", -6, "0.000001"}, {"microns", -6, "0.000001"},   {"nm", -9, "0.000000001"},
    {"mm", -3, "0.001"},        {"m", 0, "1"},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The four-iterator std::equal returns false when the lengths differ, so "m" never matches
    // "mm"; case is folded byte by byte.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// Only spaces and tabs count as blanks; line ends are kept.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The number times 10^power, written exactly: the number's own exponent is moved, so
// that nothing is rounded before the data file reader rounds the scale factor.
std::string timesPowerOfTen(std::string_view number, int power) {
    // The power is added to the number's own exponent and the mantissa is kept as typed: "2.5e-3"
    // with power -6 gives "2.5e-9", "250" with -9 gives "250e-9", and "1" with 0 stays "1".
    if (number.starts_with('+')) number.remove_prefix(1);
    const std::size_t mark = number.find_first_of("eE");
    long exponent = power;
    if (mark != std::string_view::npos) exponent += std::strtol(std::string(number.substr(mark + 1)).c_str(), nullptr, 10);
    const std::string mantissa(number.substr(0, mark));
    return exponent == 0 ? mantissa : mantissa + "e" + std::to_string(exponent);
}

}  // namespace

// The pointer is into the static table, so it stays valid for the whole run.
const LengthUnit* findLengthUnit(std::string_view name) {
    name = withoutBlanks(name);
    for (const LengthUnit& unit : LENGTH_UNITS) {
        if (sameIgnoringCase(unit.name, name)) return &unit;
    }
    return nullptr;
}

std::string unknownUnitProblem(std::string_view name, std::string_view instead) {
    return cli::quotedProblem("unknown unit ", name, instead);
}

std::string readPixelLength(std::string_view text, PixelLength& size) {
    const std::string_view given = withoutBlanks(text);
    for (const LengthUnit& unit : LENGTH_UNITS) {
        // A number must remain in front of the unit, so text that is only a unit is skipped.
        if (given.size() <= unit.name.size()) continue;
        const std::string_view number = withoutBlanks(given.substr(0, given.size() - unit.name.size()));
        if (!sameIgnoringCase(given.substr(given.size() - unit.name.size()), unit.name) || !isDataFileNumber(number))
            continue;
        const std::size_t mark = number.find_first_of("eE");
        // Exponents of more than five characters after the e are refused as out of range.
        const bool hugeExponent = mark != std::string_view::npos && number.size() - mark > 6;
        size.scaleFactor = timesPowerOfTen(number, unit.powerOfTen);
        const float stored = std::strtof(size.scaleFactor.c_str(), nullptr);  // as the data file reader keeps it
        // The negated test also refuses a NaN. "250nm" stores 2.5e-7 and gets 0.25 micrometres
        // from "250e-3".
        if (hugeExponent || !(stored > 0.0f) || stored > 1.0f)
            return cli::quotedProblem("the pixel size ", text, " must be above 0 and at most 1 m");
        size.micrometres = std::strtod(timesPowerOfTen(number, unit.powerOfTen + 6).c_str(), nullptr);
        return {};
    }
    return cli::quotedProblem("the pixel size ", text, " is not a size with its unit, such as 0.5um or 250nm");
}
