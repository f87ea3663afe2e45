// The units of length a table's lengths or a pixel's size are given in, as ImageJ writes
// them and as people type them: one reading for quorvalen-import's --unit and
// --pixel-size and for the window's questions, so both take the same texts.
#pragma once

#include <string>
#include <string_view>

// A unit (compared without regard to case), the power of ten that makes metres of it, and
// the scale factor a data file writes for it.
struct LengthUnit {
    std::string_view name;
    int powerOfTen;
    const char* scaleFactor;
};

// The unit of that name ("um", "µm", "micron", "nm", "mm", "m"), blanks around it
// ignored; null for none.
const LengthUnit* findLengthUnit(std::string_view name);

// Why a unit cannot be read, in the words quorvalen-import uses: "unknown unit 'x'"
// followed by what to use instead.
std::string unknownUnitProblem(std::string_view name, std::string_view instead);

// The size of one pixel: its scale factor (metres per pixel) as a data file writes it, and
// the same size in micrometres, both made from the digits given without rounding before
// the reader's own.
struct PixelLength {
    std::string scaleFactor;
    double micrometres = 0.0;
};

// "0.5um", "250 nm": a number, blanks allowed before and after it and before the unit.
// Empty when read into size, else why not ("the pixel size '...' is not a size ...").
// The data file reader takes a scale factor above 0 and at most 1.
std::string readPixelLength(std::string_view text, PixelLength& size);
