// The measured image area, read from a number with its unit ("1.5mm2", "1500000um2"),
// for the conduit density and the area-specific conductivity. A unit is required: an
// area of "1.5" could be 1.5 mm2 or 1.5 um2, a factor of a million apart.
#pragma once

#include <string_view>

enum class AreaProblem { none, notANumber, noUnit, unknownUnit, notPositive, outOfRange };

struct Area {
    double squareMetres;
    double squareMillimetres;
};

// Reads a decimal number (a point, never a comma), optional blanks, then one of the
// units um2 (also µm2 and μm2), mm2, cm2 or m2, where "2" may be written "²" or "^2".
// Each of the two values is the number scaled once by an exact power of ten, so
// "1.5mm2" is exactly 1.5 mm2. A value that is not finite and above 0 is notPositive; one
// whose m2 or mm2 the summaries cannot compute with (see isComputableSetting) is outOfRange.
AreaProblem parseArea(std::string_view text, Area& area);

// The units parseArea knows, for messages: "um2, mm2, cm2 or m2".
extern const char AREA_UNITS_TEXT[];
