// Reading a segmented micrograph (PNG or TIFF) row by row: each pixel becomes one value,
// lumen or wall for a mask, the label for a label image, and the pixel size the file
// itself states (TIFF resolution tags or ImageJ's calibration) comes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the pixels of an image are read.
enum class PixelReading {
    mask,    // 1 where any colour channel is non-zero (as displayed: bright), else 0
    labels,  // the grey value or palette index itself: 0 is wall, anything else a label
};

// A pixel's size in micrometres; 0 where the file does not say.
struct PixelSize {
    double xMicrometres = 0.0;
    double yMicrometres = 0.0;
    bool known() const { return xMicrometres > 0.0 && yMicrometres > 0.0; }
};

// Receives the image one row at a time, top to bottom: begin once, then row for y = 0,
// 1, ... height - 1 with width values.
class PixelRowSink {
public:
    virtual ~PixelRowSink() = default;
    virtual void begin(int32_t width, int32_t height) = 0;
    virtual void row(int32_t y, const uint32_t* values) = 0;
};

struct ImageReading {
    std::string problem;  // empty when the whole image was read
    int32_t width = 0;
    int32_t height = 0;
    PixelSize pixelSize;             // as the file states it, or unknown
    std::string pixelSizeSource;     // where it was found, for the notes
    std::vector<std::string> notes;  // things the user should know (a stack's other pages)
};

// The largest side read: runs and coordinates are 32-bit, and a header that claims more is
// not a micrograph.
inline constexpr int32_t MAX_IMAGE_SIDE = 1 << 24;

// Reads a PNG or TIFF held in bytes, handing every row to sink. Nothing is read past the
// bytes, whatever a header claims.
ImageReading readSegmentedImage(std::span<const uint8_t> bytes, PixelReading reading, PixelRowSink& sink);

// The micrometres in one of a length unit as ImageJ or a user writes it ("micron", "um",
// "\u00B5m", "mm", ...), or 0 when the unit is not a length.
double micrometresPerUnit(std::string_view unit);
