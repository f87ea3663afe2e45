// Small segmented images written for the tests with libpng and libtiff themselves: masks
// and label images with the tags a microscope's software writes.
#pragma once

#include <png.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A test image of 32-bit values. Zero is wall; for masks any non-zero value is lumen, and for
// labels the value is the label.
struct TestPixels {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> values;  // row by row
    // Indexes the row-major vector. It returns a reference, so fillBox writes through it.
    uint32_t& at(int32_t x, int32_t y) { return values[static_cast<std::size_t>(y * width + x)]; }
};

// All zeros: an image that is wall everywhere.
inline TestPixels blankPixels(int32_t width, int32_t height) {
    return {width, height, std::vector<uint32_t>(static_cast<std::size_t>(width * height), 0)};
}

// Fills the rectangle x0 .. x1 - 1, y0 .. y1 - 1 with value.
inline void fillBox(TestPixels& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t value) {
    // Half-open bounds, so x1 <= x0 or y1 <= y0 draws nothing.
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) p.at(x, y) = value;
    }
}

// An 8-bit (values taken modulo 256) or 16-bit grey PNG.
inline bool writeGreyPng(const std::string& path, const TestPixels& p, int bits = 8) {
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    // LINEAR_Y holds one 16-bit grey sample per pixel, and GRAY one 8-bit sample.
    image.format = bits == 16 ? PNG_FORMAT_LINEAR_Y : PNG_FORMAT_GRAY;
    std::vector<uint8_t> bytes8;
    std::vector<uint16_t> bytes16;
    // Both buffers are filled, and the casts keep the low bits. At 8 bits, 256 becomes 0 and so
    // turns into wall.
    for (const uint32_t v : p.values) {
        bytes8.push_back(static_cast<uint8_t>(v));
        bytes16.push_back(static_cast<uint16_t>(v));
    }
    const void* data = bits == 16 ? static_cast<const void*>(bytes16.data()) : bytes8.data();
    // A zero row stride lets libpng derive it from the width. Zero for convert_to_8_bit keeps
    // 16-bit data at 16 bits. A non-zero return means success.
    return png_image_write_to_file(&image, path.c_str(), 0, data, 0, nullptr) != 0;
}

// Defaults give a single-page, 8-bit, black-is-zero striped TIFF with no resolution tags and no
// description.
struct TiffTags {
    int bits = 8;
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t resolutionUnit = RESUNIT_NONE;
    float xResolution = 0;  // 0: no resolution tags
    // 0 means the same as xResolution.
    float yResolution = 0;
    std::string description;
    bool tiled = false;
    bool bigTiff = false;
    // Number of directories written, each holding the same pixels.
    int pages = 1;
};

inline bool writeTiff(const std::string& path, const TestPixels& p, const TiffTags& tags) {
    // In libtiff the mode "w8" writes BigTIFF.
    TIFF* tiff = TIFFOpen(path.c_str(), tags.bigTiff ? "w8" : "w");
    if (tiff == nullptr) return false;
    bool good = true;
    // Each page repeats every tag, because libtiff starts a fresh directory after each
    // TIFFWriteDirectory. The loop stops at the first failed page.
    for (int page = 0; page < tags.pages && good; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(p.height));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, tags.bits);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, tags.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // The resolution unit is written only together with the resolution tags.
        if (tags.xResolution > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, tags.xResolution);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, tags.yResolution > 0 ? tags.yResolution : tags.xResolution);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, tags.resolutionUnit);
        }
        if (!tags.description.empty()) TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, tags.description.c_str());
        // Packed rows: 1-bit samples eight to a byte, 16 and 32 bits in the machine's order.
        const std::size_t rowBytes = (static_cast<std::size_t>(p.width) * static_cast<std::size_t>(tags.bits) + 7) / 8;
        std::vector<uint8_t> rows(rowBytes * static_cast<std::size_t>(p.height), 0);
        for (int32_t y = 0; y < p.height; ++y) {
            uint8_t* row = rows.data() + static_cast<std::size_t>(y) * rowBytes;
            for (int32_t x = 0; x < p.width; ++x) {
                const uint32_t v = p.values[static_cast<std::size_t>(y * p.width + x)];
                const auto i = static_cast<std::size_t>(x);
                // 1-bit samples are packed first pixel in the highest bit, and only the low bit of
                // each value is kept.
                if (tags.bits == 1) row[i / 8] = static_cast<uint8_t>(row[i / 8] | ((v & 1u) << (7 - i % 8)));
                if (tags.bits == 8) row[i] = static_cast<uint8_t>(v);
                if (tags.bits == 16) {
                    const auto v16 = static_cast<uint16_t>(v);
                    std::memcpy(row + 2 * i, &v16, 2);
                }
                if (tags.bits == 32) std::memcpy(row + 4 * i, &v, 4);
            }
        }
        if (tags.tiled) {
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16);
            // Bytes in one row of a 16-pixel tile, for example 16 at 8 bits and 32 at 16 bits.
            const std::size_t tileRow = 16 * static_cast<std::size_t>(tags.bits) / 8;
            std::vector<uint8_t> tile(tileRow * 16);
            for (int32_t ty = 0; ty < p.height; ty += 16) {
                for (int32_t tx = 0; tx < p.width; tx += 16) {
                    // Zeroing each tile first makes the parts past the image's right or bottom
                    // edge wall.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int32_t r = 0; r < 16 && ty + r < p.height; ++r) {
                        const std::size_t from = static_cast<std::size_t>(tx) * static_cast<std::size_t>(tags.bits) / 8;
                        // Copies only up to the end of the image row. For a 40-pixel 8-bit row,
                        // the tile at x = 32 starts at byte 32 and takes min(16, 40 - 32) = 8
                        // bytes.
                        const std::size_t n = std::min(tileRow, rowBytes - from);
                        std::memcpy(tile.data() + static_cast<std::size_t>(r) * tileRow, rows.data() + static_cast<std::size_t>(ty + r) * rowBytes + from, n);
                    }
                    // TIFFWriteTile returns -1 on failure, and after a failure no further tiles
                    // are written.
                    good = good && TIFFWriteTile(tiff, tile.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0) >= 0;
                }
            }
        } else {
            // Seven rows per strip, so 20 rows make strips of 7, 7 and 6.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 7);
            for (int32_t y = 0; y < p.height && good; ++y) {
                // Scanlines are written in row order, as libtiff requires for compressed strips.
                good = TIFFWriteScanline(tiff, rows.data() + static_cast<std::size_t>(y) * rowBytes, static_cast<uint32_t>(y), 0) >= 0;
            }
        }
        // Ends this page's directory, so the next loop pass starts a new page.
        good = good && TIFFWriteDirectory(tiff) != 0;
    }
    TIFFClose(tiff);
    return good;
}
