// The segmented-image readers and the lumen extraction on any bytes: whatever a PNG or
// TIFF claims, every run lies inside the image, the lumina partition the runs, and a
// small lumen's flow can be solved.
#include <algorithm>
#include <cmath>
#include <string>

#include "lumen/lumen_flow.h"
#include "lumen/lumina.h"
#include "lumen/segmented_image.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

Finding checkRuns(const LuminaImage& image) {
    uint64_t pixels = 0, runs = 0;
    for (std::size_t l = 0; l < image.lumina.size(); ++l) {
        const Lumen& lumen = image.lumina[l];
        if (lumen.firstRun != runs || lumen.runCount == 0) return "lumen " + std::to_string(l) + " does not follow the one before";
        uint64_t lumenPixels = 0;
        for (uint64_t i = lumen.firstRun; i < lumen.firstRun + lumen.runCount; ++i) {
            const PixelRun& run = image.runs[i];
            if (run.lumen != l) return "a run in the wrong lumen";
            if (run.y < 0 || run.y >= image.height || run.x0 < 0 || run.x0 >= run.x1 || run.x1 > image.width) return "a run outside the image";
            if (i > lumen.firstRun) {
                const PixelRun& before = image.runs[i - 1];
                if (before.y > run.y || (before.y == run.y && before.x1 > run.x0)) return "runs out of raster order";
            }
            lumenPixels += static_cast<uint64_t>(run.x1 - run.x0);
        }
        if (lumenPixels != lumen.pixels) return "a lumen's pixels do not add up";
        pixels += lumenPixels;
        runs += lumen.runCount;
    }
    if (runs != image.runs.size() || pixels != image.lumenPixels) return "the lumina do not hold every run";
    return {};
}

}  // namespace

// The first byte chooses the reading: bit 0 labels, bit 1 inverted mask.
Finding checkSegmentedImage(const uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const PixelReading reading = (data[0] & 1) != 0 ? PixelReading::labels : PixelReading::mask;
    LuminaCollector collector(reading, (data[0] & 2) != 0);
    const ImageReading result = readSegmentedImage({data + 1, size - 1}, reading, collector);
    if (!result.problem.empty()) return {};
    if (result.width <= 0 || result.height <= 0 || result.width > MAX_IMAGE_SIDE || result.height > MAX_IMAGE_SIDE) return "a read image of an impossible size";
    if (result.pixelSize.xMicrometres < 0 || result.pixelSize.yMicrometres < 0) return "a negative pixel size";
    const LuminaImage image = collector.finish();
    if (Finding finding = checkRuns(image); !finding.empty()) return finding;
    // The flow of the first few small lumina: finite and positive.
    for (std::size_t l = 0; l < std::min<std::size_t>(image.lumina.size(), 4); ++l) {
        if (image.lumina[l].pixels > 4096) continue;
        const double d = measureLumen(image, l, {1.0, 1.0}, true).circularizedMicrometres;
        if (!(d > 0) || !std::isfinite(d)) return "a lumen without a finite diameter";
    }
    return {};
}
