// Runs and their grouping into lumina: union-find over the runs of neighbouring rows for a
// mask; the label value itself for a label image.
#include "lumen/lumina.h"

#include <algorithm>
#include <numeric>

LuminaCollector::LuminaCollector(PixelReading reading, bool invert)
    : reading_(reading), invert_(invert && reading == PixelReading::mask) {}

void LuminaCollector::begin(int32_t width, int32_t height) {
    image_.width = width;
    image_.height = height;
}

uint32_t LuminaCollector::find(uint32_t component) {
    while (parent_[component] != component) {
        parent_[component] = parent_[parent_[component]];
        component = parent_[component];
    }
    return component;
}

// Joins run (in the current row) to every run of the row above that shares a pixel edge
// with it: their x ranges overlap. The runs of both rows are sorted by x.
void LuminaCollector::joinAbove(std::size_t run, std::size_t from) {
    const PixelRun& r = image_.runs[run];
    uint32_t mine = keys_[run];
    for (std::size_t a = from; a < rowStart_; ++a) {
        const PixelRun& above = image_.runs[a];
        if (above.y != r.y - 1 || above.x1 <= r.x0) continue;
        if (above.x0 >= r.x1) break;
        const uint32_t theirs = find(keys_[a]);
        mine = find(mine);
        if (theirs != mine) parent_[std::max(theirs, mine)] = std::min(theirs, mine);
    }
}

// A mask's run goes on over any lumen pixel; a label's only over the same label.
bool LuminaCollector::continuesRun(uint32_t value, uint32_t first) const {
    if (reading_ == PixelReading::labels) return value == first;
    return invert_ ? value == 0 : value != 0;
}

void LuminaCollector::row(int32_t y, const uint32_t* values) {
    previousRowStart_ = rowStart_;
    rowStart_ = image_.runs.size();
    // Skip the runs of the row above that end before the current one begins.
    std::size_t scanFrom = previousRowStart_;
    for (int32_t x = 0; x < image_.width;) {
        uint32_t value = values[x];
        if (invert_) value = value == 0 ? 1 : 0;
        if (value == 0) {
            ++x;
            continue;
        }
        int32_t end = x + 1;
        while (end < image_.width && continuesRun(values[end], values[x])) ++end;
        image_.runs.push_back({y, x, end, 0});
        image_.lumenPixels += static_cast<uint64_t>(end - x);
        if (reading_ == PixelReading::labels) {
            keys_.push_back(value);
        } else {
            const auto component = static_cast<uint32_t>(parent_.size());
            parent_.push_back(component);
            keys_.push_back(component);
            while (scanFrom < rowStart_ && image_.runs[scanFrom].x1 <= x) ++scanFrom;
            joinAbove(image_.runs.size() - 1, scanFrom);
        }
        x = end;
    }
}

LuminaImage LuminaCollector::finish() {
    std::vector<PixelRun>& runs = image_.runs;
    // The lumen of each run: masks number their components in raster order of their
    // first pixel; labels keep the order of their values.
    std::vector<uint32_t> lumenOf(runs.size());
    std::vector<uint32_t> labels;
    if (reading_ == PixelReading::mask) {
        std::vector<uint32_t> numberOf(parent_.size(), UINT32_MAX);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const uint32_t root = find(keys_[i]);
            if (numberOf[root] == UINT32_MAX) {
                numberOf[root] = static_cast<uint32_t>(labels.size());
                labels.push_back(static_cast<uint32_t>(labels.size() + 1));
            }
            lumenOf[i] = numberOf[root];
        }
    } else {
        labels = keys_;
        std::sort(labels.begin(), labels.end());
        labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            lumenOf[i] = static_cast<uint32_t>(std::lower_bound(labels.begin(), labels.end(), keys_[i]) - labels.begin());
        }
    }
    parent_ = {};
    keys_ = {};
    // Counting sort of the runs by lumen; stable, so each lumen's runs stay in raster order.
    image_.lumina.assign(labels.size(), Lumen{});
    for (std::size_t l = 0; l < labels.size(); ++l) image_.lumina[l].label = labels[l];
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Lumen& lumen = image_.lumina[lumenOf[i]];
        ++lumen.runCount;
        lumen.pixels += static_cast<uint64_t>(runs[i].x1 - runs[i].x0);
        lumen.touchesEdge = lumen.touchesEdge || runs[i].y == 0 || runs[i].y == image_.height - 1 || runs[i].x0 == 0 ||
                            runs[i].x1 == image_.width;
    }
    uint64_t start = 0;
    for (Lumen& lumen : image_.lumina) {
        lumen.firstRun = start;
        start += lumen.runCount;
    }
    std::vector<uint64_t> next(image_.lumina.size());
    for (std::size_t l = 0; l < next.size(); ++l) next[l] = image_.lumina[l].firstRun;
    std::vector<PixelRun> grouped(runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PixelRun run = runs[i];
        run.lumen = lumenOf[i];
        grouped[next[lumenOf[i]]++] = run;
    }
    runs = std::move(grouped);
    return std::move(image_);
}
