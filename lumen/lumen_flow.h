// Fully developed laminar flow through one lumen of any outline. The axial velocity w, in
// units of the pressure gradient over the viscosity, solves the Poisson problem
// laplacian(w) = -1 inside the lumen with w = 0 on its wall (no slip); the lumen's
// conductance is the integral of w over the cross-section, and the circle with the same
// conductance (equal Hagen-Poiseuille conductance, pi d^4 / 128) has the diameter
// d = (128 * integral / pi)^(1/4).
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/lumina.h"

// Everything measured of one lumen, in micrometres. NaN where a value was not computed.
struct LumenMeasure {
    double xMicrometres;  // centroid, from the image's left and top edges
    double yMicrometres;
    double areaSquareMicrometres;
    double equivalentCircleMicrometres;  // the circle of the same area
    double ellipseMajorMicrometres;      // the ellipse of the same second moments
    double ellipseMinorMicrometres;
    double ellipseMinorPixels;           // its minor axis in pixels (of the larger side)
    double conductance;                  // integral of w dA, in micrometres^4
    double circularizedMicrometres;      // d of equal conductance
};

// The lumen's outline on the grid, its geometry and, when solve is true, its flow.
LumenMeasure measureLumen(const LuminaImage& image, std::size_t lumen, PixelSize pixel, bool solve);

// Every lumen for which solve[lumen] is true gets its flow; the others their geometry.
// Runs on threads workers; the results do not depend on their number.
std::vector<LumenMeasure> measureLumina(const LuminaImage& image, PixelSize pixel, const std::vector<bool>& solve,
                                        unsigned threads);

// Lumina of more pixels than this are solved iteratively (conjugate gradients), which
// keeps the memory of a very large lumen to a few vectors.
inline constexpr uint64_t DIRECT_SOLVE_PIXELS = 1u << 18;
