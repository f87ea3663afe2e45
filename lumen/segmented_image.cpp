// PNG through libpng and TIFF through libtiff, both reading from memory so that a
// truncated file or a header over a short file ends in a problem, never a read past it.
#include "lumen/segmented_image.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// ---------------------------------------------------------------- units and calibration

struct LengthUnit {
    // The unit as written; micrometresPerUnit compares it whole and case-sensitively, so "MM" or
    // "Micron" is not found.
    std::string_view name;
    // Micrometres in one of the unit: "mm" gives 1000, so an ImageJ resolution of 2 pixels per mm
    // becomes 1000 / 2 = 500 micrometres per pixel in tiffPixelSize.
    double micrometres;
};

// Length units as ImageJ writes them in its description (it escapes the micro sign) and
// as people type them.
constexpr LengthUnit LENGTH_UNITS[] = {
    {"nm", 0.001},      {"um", 1.0},         {"micron", 1.0},          {"microns", 1.0},     {"\xC2\xB5m", 1.0},
    {"\xCE\xBCm", 1.0}, {"\\u00B5m", 1.0},   {"mm", 1000.0},           {"cm", 10000.0},      {"m", 1.0e6},
    {"inch", 25400.0},  {"in", 25400.0},
};

// ---------------------------------------------------------------- pixel values

// One row of packed samples as the file stores them (after the library's byte swapping),
// turned into one value per pixel.
struct RowLayout {
    // The number of values decodeRow writes; padding samples past it in a row are never read.
    int32_t width = 0;
    // The stride between pixels in samples: decodeRow reads sample x * samplesPerPixel and, for
    // colour, the next two, so any further samples of a pixel (alpha) are skipped.
    uint32_t samplesPerPixel = 1;
    uint32_t bitsPerSample = 8;  // 1, 2, 4, 8, 16 or 32
    bool colour = false;         // the first three samples are red, green, blue
    bool whiteIsZero = false;    // a TIFF whose grey 0 is white
    // Borrowed: the vector lives in readTiffPage and must outlive every decodeRow call that uses
    // this layout.
    const std::vector<bool>* paletteLit = nullptr;  // mask reading of a palette: index -> any channel lit
};

// Returns sample number index of a packed row; 16- and 32-bit samples are copied with memcpy, so
// the row needs no alignment, and come out in host order because the readers have the libraries
// swap bytes first.
uint32_t sampleAt(const uint8_t* row, uint64_t index, uint32_t bits) {
    switch (bits) {
        case 8: return row[index];
        case 16: {
            uint16_t v;
            std::memcpy(&v, row + 2 * index, 2);
            return v;
        }
        case 32: {
            uint32_t v;
            std::memcpy(&v, row + 4 * index, 4);
            return v;
        }
        default: {  // 1, 2 or 4 bits, the first pixel in the high bits
            // Example, 2 bits at index 5: bit 10 lies in byte 1, the shift is 8 - 2 - 2 = 4, and
            // the mask 3 keeps bits 5 and 4 of that byte.
            const uint64_t bit = index * bits;
            const uint32_t byte = row[bit / 8];
            return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
    }
}

void decodeRow(const RowLayout& layout, PixelReading reading, const uint8_t* packed, uint32_t* values) {
    // 32 bits is taken apart because 1u << 32 is undefined; for 8 bits the value is 255.
    const uint32_t maxValue = layout.bitsPerSample == 32 ? 0xFFFFFFFFu : (1u << layout.bitsPerSample) - 1;
    for (int32_t x = 0; x < layout.width; ++x) {
        const uint64_t first = static_cast<uint64_t>(x) * layout.samplesPerPixel;
        uint32_t v = sampleAt(packed, first, layout.bitsPerSample);
        // Labels keep the first sample unchanged; every mask branch below ends in 0 or 1.
        if (reading == PixelReading::labels) {
            values[x] = v;
            continue;
        }
        if (layout.colour) {
            // Lit when any of the three colour samples is non-zero; a fourth sample (alpha) plays
            // no part.
            v |= sampleAt(packed, first + 1, layout.bitsPerSample) | sampleAt(packed, first + 2, layout.bitsPerSample);
        } else if (layout.paletteLit != nullptr) {
            // An index past the end of the palette table counts as unlit.
            v = v < layout.paletteLit->size() && (*layout.paletteLit)[v] ? 1 : 0;
        } else if (layout.whiteIsZero) {
            // With 0 white, only the largest value is black: in 8 bits 255 reads 0 and every other
            // value, white 0 included, reads 1.
            v = v != maxValue ? 1 : 0;
        }
        values[x] = v != 0 ? 1 : 0;
    }
}

// Above this many pixels an image must be backed by its bytes: no compression of a mask
// (deflate, LZW) packs more than about a thousand bytes of rows into one, so a header
// that claims more is refused before its rows are decoded, whatever the library would
// make of the missing data.
constexpr uint64_t UNCHECKED_PIXELS = uint64_t{1} << 24;
// A claimed image is refused when its packed bytes would exceed 4096 times the file's size.
constexpr uint64_t MAX_PACKING = 4096;

// Returns the problem, or an empty string when the claimed size is acceptable. Example: 20000 x
// 20000 at 1 bit is 400000000 pixels, over 2^24, packing to 50000000 bytes; 50000000 / 4096 =
// 12207, so a file of fewer than 12207 bytes is refused.
std::string sizeProblem(uint64_t width, uint64_t height, uint64_t bitsPerPixel, uint64_t fileBytes) {
    const std::string claim = std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (width == 0 || height == 0) return "the image is empty (" + claim + ")";
    if (width > MAX_IMAGE_SIDE || height > MAX_IMAGE_SIDE) {
        return "the image claims " + claim + ", more than " + std::to_string(MAX_IMAGE_SIDE) + " on a side";
    }
    // Both sides are at most 2^24 by now, so width * height stays within 2^48; the bytes are
    // counted as whole pixel groups of 8 times the bits per pixel.
    const uint64_t packedBytes = width * height / 8 * bitsPerPixel;
    // Images of at most 2^24 pixels are never refused here, however small the file.
    if (width * height > UNCHECKED_PIXELS && packedBytes / MAX_PACKING > fileBytes) {
        return "the image claims " + claim + ", more than its " + std::to_string(fileBytes) + " bytes can hold (truncated?)";
    }
    return {};
}

// ---------------------------------------------------------------- PNG

struct PngInput {
    std::span<const uint8_t> bytes;
    // The read position; it only grows after pngRead has checked that the bytes are there, so it
    // never passes bytes.size().
    std::size_t at = 0;
    // Filled by pngError and read by readPng after the longjmp back to its setjmp.
    char message[256] = "";
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    // A read past the end raises png_error, which reaches pngError and jumps out, so nothing is
    // copied beyond the span.
    if (length > input->bytes.size() - input->at) png_error(png, "the file ends early (truncated)");
    std::memcpy(out, input->bytes.data() + input->at, length);
    input->at += length;
}

void pngError(png_structp png, png_const_charp message) {
    // The error pointer is the PngInput given to png_create_read_struct; the message is cut to 255
    // characters.
    auto* input = static_cast<PngInput*>(png_get_error_ptr(png));
    std::snprintf(input->message, sizeof input->message, "%s", message);
    // Does not return: control goes back to the setjmp in readPng.
    png_longjmp(png, 1);
}

// libpng's warnings are dropped; only errors end a reading.
void pngWarning(png_structp, png_const_charp) {}

// Sets the reading transformations; returns the problem, empty when the image can be read.
std::string preparePng(png_structp png, png_infop info, PixelReading reading, RowLayout& layout) {
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    // Alpha is stripped so the rows hold only the grey or colour samples that decodeRow reads.
    if (colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
    // PNG stores 16-bit samples big-endian; swapping them lets the memcpy in sampleAt read the
    // value on a little-endian host.
    if (depth == 16) png_set_swap(png);
    // Packing expands 1-, 2- and 4-bit samples to a byte each, which is why only 8 or 16 bits are
    // accepted after the update below.
    if (depth < 8) png_set_packing(png);
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    const bool colour = (colourType & PNG_COLOR_MASK_COLOR) != 0;
    // A palette image passes for labels: its palette is not expanded, so each pixel's index is its
    // label.
    if (reading == PixelReading::labels && colour && !palette) {
        return "a colour image cannot be read as labels: --labels reads grey or palette label images";
    }
    // For a mask the palette becomes RGB, so decodeRow lights a pixel whose palette colour has any
    // non-zero channel.
    if (reading == PixelReading::mask && palette) png_set_palette_to_rgb(png);
    layout.colour = reading == PixelReading::mask && colour;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    // Must follow every transformation: the channels and bit depth read below describe the rows as
    // they leave libpng.
    png_read_update_info(png, info);
    // As the transformations leave the rows: a palette with transparency expands to four
    // channels, of which the first three are the colour.
    layout.samplesPerPixel = png_get_channels(png, info);
    layout.bitsPerSample = png_get_bit_depth(png, info);
    if (layout.samplesPerPixel < (layout.colour ? 3u : 1u) || (layout.bitsPerSample != 8 && layout.bitsPerSample != 16)) {
        return "an unexpected PNG layout";
    }
    return {};
}

// Reads rows into the sink; the image is held whole only when it is interlaced.
void readPngRows(png_structp png, png_infop info, const RowLayout& layout, PixelReading reading, PixelRowSink& sink,
                 std::vector<uint8_t>& packed, std::vector<uint32_t>& values) {
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    // An interlaced image is held whole, since its passes fill the rows out of order; otherwise
    // one row's buffer is reused for every row.
    const std::size_t rows = interlaced ? static_cast<std::size_t>(layout.width > 0 ? png_get_image_height(png, info) : 0) : 1;
    packed.assign(rowBytes * rows, 0);
    values.assign(static_cast<std::size_t>(layout.width), 0);
    const auto height = static_cast<int32_t>(png_get_image_height(png, info));
    if (interlaced) {
        std::vector<png_bytep> pointers(rows);
        for (std::size_t r = 0; r < rows; ++r) pointers[r] = packed.data() + r * rowBytes;
        png_read_image(png, pointers.data());
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = packed.data() + (interlaced ? static_cast<std::size_t>(y) * rowBytes : 0);
        // Each row is read, decoded and handed to the sink before the next overwrites the same
        // buffer.
        if (!interlaced) png_read_row(png, row, nullptr);
        decodeRow(layout, reading, row, values.data());
        sink.row(y, values.data());
    }
}

// Sets up libpng over the bytes, checks the header's claim, then transforms and streams the rows;
// any libpng error on the way ends at the setjmp below.
ImageReading readPng(std::span<const uint8_t> bytes, PixelReading reading, PixelRowSink& sink) {
    ImageReading result;
    PngInput input;
    input.bytes = bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &input, pngError, pngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures: when png is null the info struct is never created.
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        result.problem = "out of memory";
        return result;
    }
    // Declared before setjmp: libpng's errors return here with these intact.
    std::vector<uint8_t> packed;
    std::vector<uint32_t> values;
    RowLayout layout;
    // Reached again through pngError from png_read_info, png_read_update_info or a row read; a
    // failure partway through the rows leaves the sink with begin and some rows already given.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.problem = std::string("not a readable PNG: ") + input.message;
        return result;
    }
    png_set_read_fn(png, &input, pngRead);
    // libpng itself then refuses a header whose side is over the limit, inside png_read_info.
    png_set_user_limits(png, MAX_IMAGE_SIDE, MAX_IMAGE_SIDE);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Bits per pixel as stored, before any transformation: an 8-bit RGBA image counts 32.
    result.problem = sizeProblem(width, height, static_cast<uint64_t>(png_get_bit_depth(png, info)) * png_get_channels(png, info),
                                 bytes.size());
    if (result.problem.empty()) {
        layout.width = static_cast<int32_t>(width);
        result.width = static_cast<int32_t>(width);
        result.height = static_cast<int32_t>(height);
        result.problem = preparePng(png, info, reading, layout);
    }
    if (result.problem.empty()) {
        // begin is called only once the layout is accepted, so a refused image gives the sink
        // nothing.
        sink.begin(result.width, result.height);
        readPngRows(png, info, layout, reading, sink, packed, values);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// ---------------------------------------------------------------- TIFF

struct TiffInput {
    std::span<const uint8_t> bytes;
    uint64_t at = 0;
    // Only the first libtiff error is kept; later ones, often caused by it, are dropped.
    std::string firstError;
};

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size) {
    auto* input = static_cast<TiffInput*>(handle);
    // The position can be past the end after a seek, so it is checked before the subtraction.
    if (size <= 0 || input->at >= input->bytes.size()) return 0;
    // A read at the end returns only the bytes that remain.
    const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), input->bytes.size() - input->at);
    std::memcpy(out, input->bytes.data() + input->at, n);
    input->at += n;
    return static_cast<tmsize_t>(n);
}

// Nothing is ever written: the file is opened for reading.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* input = static_cast<TiffInput*>(handle);
    const uint64_t base = whence == SEEK_CUR ? input->at : whence == SEEK_END ? input->bytes.size() : 0;
    // The position is set without a bound; reads from beyond the end then return 0 bytes.
    input->at = base + offset;
    return input->at;
}

// The bytes belong to the caller, so closing frees nothing.
int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return static_cast<TiffInput*>(handle)->bytes.size(); }

// The bytes are already in memory: libtiff reads uncompressed strips from them directly.
int tiffMap(thandle_t handle, void** base, toff_t* size) {
    auto* input = static_cast<TiffInput*>(handle);
    *base = const_cast<uint8_t*>(input->bytes.data());
    *size = input->bytes.size();
    return 1;
}

// Nothing to undo: the mapping is the caller's span itself.
void tiffUnmap(thandle_t, void*, toff_t) {}

// libtiff's message, formatted as libtiff formats it.
__attribute__((format(printf, 4, 0))) int tiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* input = static_cast<TiffInput*>(user);
    if (input->firstError.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, format, args);
        input->firstError = std::string(module != nullptr ? module : "TIFF") + ": " + text;
    }
    // The text is formatted into 255 characters at most before the module name is prepended.
    return 1;
}

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

template <typename T>
T tiffField(TIFF* tiff, uint32_t tag, T fallback) {
    // The value is the fallback whenever the tag is absent or TIFFGetField fails; T must be the
    // type libtiff stores the tag in.
    T value = fallback;
    return TIFFGetField(tiff, tag, &value) == 1 ? value : fallback;
}

struct PhotometricKind {
    uint16_t photometric;
    const char* name;
};

// The interpretations read, by name for the message about the others.
constexpr PhotometricKind READ_PHOTOMETRICS[] = {
    {PHOTOMETRIC_MINISBLACK, "grey"}, {PHOTOMETRIC_MINISWHITE, "grey (0 white)"},
    {PHOTOMETRIC_RGB, "RGB"},         {PHOTOMETRIC_PALETTE, "palette"},
};

std::string tiffLayout(TIFF* tiff, PixelReading reading, RowLayout& layout, std::vector<bool>& paletteLit) {
    // Absent tags read as one 1-bit unsigned sample, stored contiguously, with 0 black.
    const auto samples = tiffField<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    const auto bits = tiffField<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    const auto format = tiffField<uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    const auto planar = tiffField<uint16_t>(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const auto photometric = tiffField<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (format == SAMPLEFORMAT_IEEEFP) return "floating-point samples (a probability map?): threshold it to a mask first";
    // Signed samples are accepted; sampleAt reads their bit patterns as unsigned values.
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_INT) return "samples of an unknown number format";
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 && bits != 32) {
        return std::to_string(bits) + "-bit samples are not read (1, 2, 4, 8, 16 or 32 bits are)";
    }
    const bool known = std::any_of(std::begin(READ_PHOTOMETRICS), std::end(READ_PHOTOMETRICS),
                                   [&](const PhotometricKind& k) { return k.photometric == photometric; });
    if (!known) return "colour interpretation " + std::to_string(photometric) + " is not read (grey, palette and RGB are)";
    const bool colour = photometric == PHOTOMETRIC_RGB;
    if (samples < 1 || (colour && samples < 3)) return std::to_string(samples) + " samples per pixel do not fit the colour interpretation";
    // A single-sample image is read alike in either planar configuration, so only several samples
    // stored apart are refused.
    if (samples > 1 && planar != PLANARCONFIG_CONTIG) return "colour planes stored apart are not read: save the image with its samples together";
    if (reading == PixelReading::labels && colour) return "a colour image cannot be read as labels: --labels reads grey or palette label images";
    layout.samplesPerPixel = samples;
    layout.bitsPerSample = bits;
    layout.colour = colour;
    layout.whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    // Labels skip the table, so the palette index itself is the label.
    if (photometric == PHOTOMETRIC_PALETTE && reading == PixelReading::mask) {
        // The table holds 2^bits entries; 32 bits would need 2^32 of them.
        if (bits > 16) return "a palette of more than 16 bits";
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) != 1) return "a palette image without its palette";
        // An 8-bit palette gives 256 entries, each true when its colour has any non-zero channel.
        paletteLit.resize(std::size_t{1} << bits);
        for (std::size_t i = 0; i < paletteLit.size(); ++i) paletteLit[i] = (red[i] | green[i] | blue[i]) != 0;
        layout.paletteLit = &paletteLit;
    }
    return {};
}

// The pixel size in micrometres from ImageJ's description (unit=... with the resolution
// as pixels per unit) or else the resolution tags in inch or centimetre.
void tiffPixelSize(TIFF* tiff, ImageReading& result) {
    // The default of 0 makes a missing resolution tag end the function with the size unknown; a
    // missing y resolution takes the x one.
    const auto xResolution = static_cast<double>(tiffField<float>(tiff, TIFFTAG_XRESOLUTION, 0.0f));
    const auto yResolution = static_cast<double>(tiffField<float>(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(xResolution)));
    // The negated comparisons also reject NaN.
    if (!(xResolution > 0.0) || !(yResolution > 0.0) || !std::isfinite(xResolution) || !std::isfinite(yResolution)) return;
    const char* description = tiffField<const char*>(tiff, TIFFTAG_IMAGEDESCRIPTION, nullptr);
    double perUnit = 0.0;
    // Only a description that begins as ImageJ writes it is searched; the unit must start a line
    // and runs to that line's end.
    if (description != nullptr && std::strncmp(description, "ImageJ=", 7) == 0) {
        const char* unit = std::strstr(description, "\nunit=");
        if (unit != nullptr) {
            // Skips the six characters of "\nunit=".
            unit += 6;
            perUnit = micrometresPerUnit(std::string_view(unit, std::strcspn(unit, "\r\n")));
            // When the unit is not known perUnit stays 0 and the resolution tags below replace
            // this source.
            result.pixelSizeSource = "ImageJ's calibration";
        }
    }
    if (perUnit == 0.0) {
        // A missing unit tag counts as inch; any unit other than inch or centimetre leaves perUnit
        // at 0 and the size unknown.
        const auto unit = tiffField<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        perUnit = unit == RESUNIT_INCH ? 25400.0 : unit == RESUNIT_CENTIMETER ? 10000.0 : 0.0;
        result.pixelSizeSource = unit == RESUNIT_INCH ? "the resolution tags (pixels per inch)" : "the resolution tags (pixels per centimetre)";
        // Image programs write 72 or 96 pixels per inch when they know nothing better.
        if (unit == RESUNIT_INCH && (xResolution == 72.0 || xResolution == 96.0)) {
            result.notes.push_back("the resolution tags say " + std::to_string(static_cast<int>(xResolution)) +
                                   " pixels per inch, a common default of image programs: check it or give --pixel-size");
        }
    }
    if (perUnit == 0.0) return;
    // Resolution is pixels per unit, so the size is its inverse: 300 pixels per inch gives 25400 /
    // 300 = 84.67 micrometres.
    result.pixelSize = {perUnit / xResolution, perUnit / yResolution};
}

// Reads the first page's strips or tiles in bands of whole rows.
std::string readTiffRows(TIFF* tiff, const RowLayout& layout, PixelReading reading, int32_t height, PixelRowSink& sink) {
    const bool tiled = TIFFIsTiled(tiff) != 0;
    // Rows per band: the tile length, or the rows per strip capped at the image height (an absent
    // tag means one strip for the whole image).
    const uint32_t bandRows = tiled ? tiffField<uint32_t>(tiff, TIFFTAG_TILELENGTH, 0)
                                    : std::min<uint32_t>(tiffField<uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(height)),
                                                         static_cast<uint32_t>(height));
    const uint32_t tileWidth = tiled ? tiffField<uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0) : static_cast<uint32_t>(layout.width);
    if (bandRows == 0 || tileWidth == 0) return "a strip or tile of no rows";
    const uint64_t tileRowBytes = tiled ? static_cast<uint64_t>(TIFFTileRowSize64(tiff)) : static_cast<uint64_t>(TIFFScanlineSize64(tiff));
    // Rounded up: a width of 1000 in tiles of 256 needs 4 tiles, the last reaching past the image.
    const uint64_t tilesAcross = tiled ? (static_cast<uint64_t>(layout.width) + tileWidth - 1) / tileWidth : 1;
    const uint64_t pieceBytes = tiled ? static_cast<uint64_t>(TIFFTileSize64(tiff)) : static_cast<uint64_t>(TIFFStripSize64(tiff));
    // The band's row stride: the tiles' rows side by side; the padding past the image's width is
    // never decoded.
    const uint64_t rowBytes = tileRowBytes * tilesAcross;
    const uint64_t neededBits = static_cast<uint64_t>(layout.width) * layout.samplesPerPixel * layout.bitsPerSample;
    // Each piece must hold all its band rows, and an assembled row must hold the width's samples:
    // 1000 pixels of 3 8-bit samples need 3000 bytes.
    if (tileRowBytes == 0 || pieceBytes < tileRowBytes * bandRows || rowBytes * 8 < neededBits) return "strips or tiles of an impossible size";
    // Bands over 2^31 bytes are refused, the same bound as libtiff's single allocation set in
    // readTiff.
    if (rowBytes * bandRows > (uint64_t{1} << 31)) return "strips or tiles too large to read";
    std::vector<uint8_t> band(rowBytes * bandRows), piece(pieceBytes);
    std::vector<uint32_t> values(static_cast<std::size_t>(layout.width));
    // The last band may reach past the height; its extra rows are assembled but not decoded.
    for (uint32_t top = 0; top < static_cast<uint32_t>(height); top += bandRows) {
        for (uint64_t t = 0; t < tilesAcross; ++t) {
            // The tile is found by the pixel at column t * tileWidth, row top; the strip by row
            // top alone.
            const tmsize_t got = tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, static_cast<uint32_t>(t * tileWidth), top, 0, 0),
                                                             piece.data(), static_cast<tmsize_t>(pieceBytes))
                                       : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, 0), piece.data(), static_cast<tmsize_t>(pieceBytes));
            // The message holds "cannot be read", which makes readTiff append libtiff's first
            // error.
            if (got < 0) return "a strip or tile cannot be read (truncated or damaged)";
            for (uint32_t r = 0; r < bandRows; ++r) {
                // Copies each row of the piece into its tile's column slot of the band row.
                std::memcpy(band.data() + r * rowBytes + t * tileRowBytes, piece.data() + r * tileRowBytes, tileRowBytes);
            }
        }
        for (uint32_t r = 0; r < bandRows && top + r < static_cast<uint32_t>(height); ++r) {
            decodeRow(layout, reading, band.data() + r * rowBytes, values.data());
            sink.row(static_cast<int32_t>(top + r), values.data());
        }
    }
    return {};
}

// Checks the size, then the layout, before begin, so the sink hears of an image only when its rows
// can be decoded.
std::string readTiffPage(TIFF* tiff, PixelReading reading, PixelRowSink& sink, ImageReading& result, uint64_t fileBytes) {
    const auto width = tiffField<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
    const auto height = tiffField<uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
    // Taken before tiffLayout checks the fields, only to weigh the header's claim against the file
    // size.
    const uint64_t bitsPerPixel = uint64_t{tiffField<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1)} * tiffField<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    if (std::string problem = sizeProblem(width, height, bitsPerPixel, fileBytes); !problem.empty()) return problem;
    RowLayout layout;
    // Lives for the whole call, so the pointer layout keeps to it stays valid through
    // readTiffRows.
    std::vector<bool> paletteLit;
    layout.width = static_cast<int32_t>(width);
    if (std::string problem = tiffLayout(tiff, reading, layout, paletteLit); !problem.empty()) return problem;
    result.width = static_cast<int32_t>(width);
    result.height = static_cast<int32_t>(height);
    tiffPixelSize(tiff, result);
    sink.begin(result.width, result.height);
    return readTiffRows(tiff, layout, reading, result.height, sink);
}

ImageReading readTiff(std::span<const uint8_t> bytes, PixelReading reading, PixelRowSink& sink) {
    ImageReading result;
    TiffInput input;
    input.bytes = bytes;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // libtiff refuses any single allocation over 2^31 bytes, so a header cannot make it reserve
    // more.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t{1} << 31);
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &input);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &input);
    TIFF* tiff = TIFFClientOpenExt("image", "rm", &input, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        // The error handler's first message, when there was one, tells why the open failed.
        result.problem = "not a readable TIFF" + (input.firstError.empty() ? std::string() : ": " + input.firstError);
        return result;
    }
    result.problem = readTiffPage(tiff, reading, sink, result, bytes.size());
    if (result.problem.empty()) {
        // Pages are counted only after the first page was read; the others are noted, not
        // measured.
        const tdir_t pages = TIFFNumberOfDirectories(tiff);
        if (pages > 1) result.notes.push_back("a stack of " + std::to_string(pages) + " pages: the first is measured");
    } else if (!input.firstError.empty() && result.problem.find("cannot be read") != std::string::npos) {
        result.problem += " (" + input.firstError + ")";
    }
    // Closed on both paths once its page was tried.
    TIFFClose(tiff);
    return result;
}

// The length is given because the TIFF signatures contain NUL bytes, at which a string length
// would stop.
bool startsWith(std::span<const uint8_t> bytes, const char* magic, std::size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

}  // namespace

// An exact match against the table; 0 tells tiffPixelSize the unit is not a length.
double micrometresPerUnit(std::string_view unit) {
    for (const LengthUnit& known : LENGTH_UNITS) {
        if (known.name == unit) return known.micrometres;
    }
    return 0.0;
}

// Chooses the reader by the file's first bytes; an empty file is refused before any are compared.
ImageReading readSegmentedImage(std::span<const uint8_t> bytes, PixelReading reading, PixelRowSink& sink) {
    ImageReading refused;
    if (bytes.empty()) {
        refused.problem = "the file is empty";
        return refused;
    }
    // The eight-byte PNG signature.
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) return readPng(bytes, reading, sink);
    // Classic TIFF and BigTIFF headers, each in either byte order.
    if (startsWith(bytes, "II*\0", 4) || startsWith(bytes, "MM\0*", 4) || startsWith(bytes, "II+\0", 4) ||
        startsWith(bytes, "MM\0+", 4)) {
        return readTiff(bytes, reading, sink);
    }
    // Anything else is refused without the sink being told of it.
    refused.problem = "not a PNG or TIFF image";
    return refused;
}
