// Shapes with a closed-form laminar-flow conductance, drawn onto the pixel grid (a pixel
// is inside when its centre is), for checking the finite-difference solution against them.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "core/circularize.h"
#include "lumen/lumina.h"

struct ClosedFormShape {
    std::string name;
    double width;   // bounding box, pixels
    double height;
    std::function<bool(double x, double y)> inside;  // relative to the box's centre
    double exactDiameter;  // d of equal conductance, pixels
};

inline ClosedFormShape circleShape(double d) {
    return {"circle", d, d, [d](double x, double y) { return x * x + y * y < d * d / 4; }, d};
}

// Full axes a (across) and b (down).
inline ClosedFormShape ellipseShape(double a, double b) {
    return {"ellipse", a, b, [a, b](double x, double y) { return 4 * x * x / (a * a) + 4 * y * y / (b * b) < 1; },
            std::sqrt(std::sqrt(2 * a * a * a * b * b * b / (a * a + b * b)))};
}

inline ClosedFormShape rectangleShape(double a, double b) {
    return {"rectangle", a, b, [a, b](double x, double y) { return std::abs(x) < a / 2 && std::abs(y) < b / 2; },
            std::sqrt(std::sqrt(rectangleFourthPower(a / 2, b / 2)))};
}

// Side s, base at the bottom; its conductance is sqrt(3) s^4 / 320.
inline ClosedFormShape triangleShape(double s) {
    const double h = s * std::sqrt(3.0) / 2;
    return {"triangle", s, h,
            [s, h](double x, double y) {
                const double fromTop = y + h / 2;  // 0 at the apex
                return fromTop > 0 && fromTop < h && std::abs(x) < fromTop / h * s / 2;
            },
            std::sqrt(std::sqrt(128.0 / std::numbers::pi * std::sqrt(3.0) * s * s * s * s / 320))};
}

// The shape drawn with its centre shifted by (dx, dy) pixels in an image with a wall of
// two pixels around it.
inline LuminaImage drawShape(const ClosedFormShape& shape, double dx = 0, double dy = 0) {
    const auto width = static_cast<int32_t>(std::ceil(shape.width)) + 4;
    const auto height = static_cast<int32_t>(std::ceil(shape.height)) + 4;
    LuminaCollector collector(PixelReading::mask, false);
    collector.begin(width, height);
    std::vector<uint32_t> row(static_cast<std::size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            row[static_cast<std::size_t>(x)] = shape.inside(x + 0.5 - width / 2.0 - dx, y + 0.5 - height / 2.0 - dy) ? 1 : 0;
        }
        collector.row(y, row.data());
    }
    return collector.finish();
}
