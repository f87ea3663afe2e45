// Diameter classes, counted while the files load: one class index and two additions per
// conduit, no second pass over the values.
#include "hydraulics/diameter_classes.h"

#include <cmath>

#include "hydraulics/hydraulic_sums.h"

namespace {

// The share of Kh goes with d^4, formed as the page's fourth-power mean forms it.
double fourthPower(double d) { return ((d * d) * d) * d; }

void addTo(DiameterClass& c, double d) {
    c.conduits += 1;
    c.sumD4 += fourthPower(d);
}

}  // namespace

void resetDiameterClasses(DiameterClasses& classes, double widthMicrometres) {
    for (int32_t k = 0; k < classes.used; ++k) classes.bounded[k] = {};
    classes.used = 0;
    classes.beyond = {};
    classes.notFinitePositive = 0;
    classes.widthMicrometres = widthMicrometres;
}

int32_t diameterClassIndex(float diameter, double widthMicrometres) {
    const double d = diameter;
    if (!(std::isfinite(d) && d > 0.0)) return -1;
    // Micrometres as SaveClip gives them (divided by 1e-6), then the class, with the
    // tolerance that keeps a value stored just below a bound in the class it was written for.
    const double q = d / METRES_PER_MICROMETRE / widthMicrometres * (1.0 + CLASS_BOUND_TOLERANCE);
    // Compared as a double, since a huge value must not be converted to an integer; below
    // the limit the conversion, which cuts toward zero, is the floor of a positive q.
    return q < MAX_DIAMETER_CLASSES ? static_cast<int32_t>(q) : MAX_DIAMETER_CLASSES;
}

void addToDiameterClasses(DiameterClasses& classes, float diameter) {
    const int32_t k = diameterClassIndex(diameter, classes.widthMicrometres);
    if (k < 0) {
        classes.notFinitePositive += 1;
    } else if (k == MAX_DIAMETER_CLASSES) {
        addTo(classes.beyond, diameter);
    } else {
        addTo(classes.bounded[k], diameter);
        if (k >= classes.used) classes.used = k + 1;
    }
}

ClassTotals diameterClassTotals(const DiameterClasses& classes) {
    ClassTotals totals{classes.beyond.conduits + classes.notFinitePositive, 0.0};
    for (int32_t k = 0; k < classes.used; ++k) {
        totals.conduits += classes.bounded[k].conduits;
        totals.sumD4 += classes.bounded[k].sumD4;
    }
    totals.sumD4 += classes.beyond.sumD4;
    return totals;
}
