// The overlay of a measured image: each counted lumen filled in a colour scale of its
// circularized diameter (with the scale drawn), excluded lumina outlined with the initial
// of their reason.
#pragma once

#include <string>
#include <vector>

#include "lumen/lumen_flow.h"
#include "lumen/lumina.h"

// What the overlay shows of one lumen: the reason it is excluded (empty when counted).
struct OverlayLumen {
    std::string excluded;
};

// Draws the overlay to a PNG at path; returns the problem, empty when written. Images of
// more than 4096 pixels on a side are drawn smaller.
std::string drawOverlay(const std::string& path, const LuminaImage& image, const std::vector<LumenMeasure>& measures,
                        const std::vector<OverlayLumen>& lumina, PixelSize pixel);
