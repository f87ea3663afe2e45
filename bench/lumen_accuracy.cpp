// The accuracy of the lumen flow solution against closed forms, as the README's table:
// for each shape and size, the error of d (and of the area circle and the fitted
// ellipse, the usual shortcuts) over eight positions of the shape on the pixel grid.
#include <algorithm>
#include <cstdio>
#include <random>

#include "core/circularize.h"
#include "lumen/lumen_flow.h"
#include "tests/lumen/lumen_shapes.h"

namespace {

// Collects one method's signed percent errors over the positions. Each add contributes e/n, so
// after n calls mean is the plain average. worst keeps the largest error by magnitude with its
// sign: for +1 then -3 it holds -3.
struct Errors {
    double mean = 0, worst = 0;
    void add(double e, int n) {
        mean += e / n;
        if (std::abs(e) > std::abs(worst)) worst = e;
    }
};

// Measures one shape at eight grid positions and prints one row of the table.
void row(const ClosedFormShape& shape, const char* label) {
    constexpr int POSITIONS = 8;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-0.5, 0.5);
    Errors exact, area, ellipse;
    double centred = 0;
    for (int i = 0; i < POSITIONS; ++i) {
        // The first position sits at offset zero and feeds the centred column. The rest use
        // offsets in [-0.5, 0.5); with seed 7, every row draws the same offset sequence.
        const LuminaImage image = drawShape(shape, i == 0 ? 0 : offset(random), i == 0 ? 0 : offset(random));
        const LumenMeasure m = measureLumen(image, 0, {1.0, 1.0}, true);
        const double d = shape.exactDiameter;
        // Percent error against the closed form: a measured 10.2 for an exact 10 gives +2.
        exact.add(100 * (m.circularizedMicrometres / d - 1), POSITIONS);
        if (i == 0) centred = 100 * (m.circularizedMicrometres / d - 1);
        area.add(100 * (m.equivalentCircleMicrometres / d - 1), POSITIONS);
        // The fourth root of the ellipse's fourth power turns it back into a diameter comparable
        // with d.
        const double e = std::sqrt(std::sqrt(ellipseFourthPower(static_cast<float>(m.ellipseMajorMicrometres), static_cast<float>(m.ellipseMinorMicrometres))));
        ellipse.add(100 * (e / d - 1), POSITIONS);
    }
    // Only the means of the two shortcuts are printed, while d also gets its centred and worst
    // errors.
    std::printf("| %-22s | %+6.2f %% | %+6.2f %% | %+6.2f %% | %+7.2f %% | %+7.2f %% |\n", label, centred, exact.mean, exact.worst, area.mean,
                ellipse.mean);
}

}  // namespace

int main() {
    std::printf("| shape (pixels across)  | d centred | d mean | d worst | area circle | fitted ellipse |\n");
    std::printf("|---|---|---|---|---|---|\n");
    char label[64];
    for (const double d : {2.0, 4.0, 10.0, 20.0, 40.0, 80.0, 200.0}) {
        std::snprintf(label, sizeof label, "circle %g", d);
        row(circleShape(d), label);
    }
    for (const double b : {10.0, 20.0, 40.0, 100.0}) {
        std::snprintf(label, sizeof label, "ellipse %g x %g", 2 * b, b);
        row(ellipseShape(2 * b, b), label);
    }
    for (const double b : {2.0, 4.0, 10.0, 20.0, 40.0, 100.0}) {
        std::snprintf(label, sizeof label, "square %g", b);
        row(rectangleShape(b, b), label);
    }
    for (const double b : {10.0, 20.0, 40.0, 66.0}) {
        std::snprintf(label, sizeof label, "rectangle %g x %g", 3 * b, b);
        row(rectangleShape(3 * b, b), label);
    }
    for (const double s : {10.0, 20.0, 40.0, 80.0, 200.0}) {
        std::snprintf(label, sizeof label, "triangle side %g", s);
        row(triangleShape(s), label);
    }
    return 0;
}
