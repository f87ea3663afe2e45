// The lumina of a segmented image as runs of pixels: a lumen is a 4-connected component
// of a mask (a diagonal touch is no flow path) or every pixel of one label. Runs keep the
// storage near the size of the lumina's outlines rather than of the image, so a whole
// core of 20000 x 20000 pixels fits in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/segmented_image.h"

// Pixels x0 .. x1 - 1 of row y.
struct PixelRun {
    int32_t y;
    int32_t x0;
    int32_t x1;
    uint32_t lumen;  // index into LuminaImage::lumina
};

struct Lumen {
    uint32_t label;      // the label value, or the lumen's number in raster order from 1
    uint64_t firstRun;   // its runs are runs[firstRun .. firstRun + runCount), in raster order
    uint64_t runCount;
    uint64_t pixels;
    bool touchesEdge;
};

struct LuminaImage {
    int32_t width = 0;
    int32_t height = 0;
    uint64_t lumenPixels = 0;
    std::vector<PixelRun> runs;  // grouped by lumen
    std::vector<Lumen> lumina;   // in label order: raster order of first pixel, or label value
};

// Gathers the runs while an image is read, then groups them into lumina.
class LuminaCollector final : public PixelRowSink {
public:
    // invert: lumina are the zero pixels of a mask. Ignored for labels.
    LuminaCollector(PixelReading reading, bool invert);
    void begin(int32_t width, int32_t height) override;
    void row(int32_t y, const uint32_t* values) override;
    // The lumina found; the collector is spent.
    LuminaImage finish();

private:
    uint32_t find(uint32_t component);
    bool continuesRun(uint32_t value, uint32_t first) const;
    void joinAbove(std::size_t run, std::size_t from);

    PixelReading reading_;
    bool invert_;
    LuminaImage image_;
    std::vector<uint32_t> parent_;  // masks: union-find over provisional components
    std::vector<uint32_t> keys_;    // each run's component (masks) or label (labels)
    std::size_t previousRowStart_ = 0;
    std::size_t rowStart_ = 0;
};
