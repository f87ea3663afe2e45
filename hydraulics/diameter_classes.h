// Diameter classes: how the conduits and their share of the conductance are spread over
// classes of circularized diameter of one width in micrometres. A conduit conducts in
// proportion to d^4 (Hagen-Poiseuille), so the few wide ones carry most of the flow: the
// class table shows both the share of the conduits and the share of Kh (of sum d^4).
#pragma once

#include <cstdint>
#include <limits>

// Classes [0, w), [w, 2w), ... that are counted one by one; the conduits from
// MAX_DIAMETER_CLASSES * w up share one open class. With the usual 10 um that is 10 cm.
inline constexpr int32_t MAX_DIAMETER_CLASSES = 10000;

// A value less than a millionth below a class's lower bound counts in that class. The
// stored 32-bit values carry rounding of a few parts in 10^8: 20 um written with a scale
// factor of 0.000001 is stored as 19.99999995 um, and belongs with 20, not with 19.9.
inline constexpr double CLASS_BOUND_TOLERANCE = 1e-6;

// The conduits of one class and their sum of d^4 (d in metres).
struct DiameterClass {
    int32_t conduits;
    double sumD4;
};

struct DiameterClasses {
    double widthMicrometres;  // 0 when no classes are kept
    int32_t used;             // one past the highest class that holds a conduit
    DiameterClass bounded[MAX_DIAMETER_CLASSES];
    DiameterClass beyond;        // from MAX_DIAMETER_CLASSES * width up
    int32_t notFinitePositive;  // NaN, infinite, zero or negative: no class, no conductance
};

// Empties the classes and sets their width (0: keep none). Clears only what was used.
void resetDiameterClasses(DiameterClasses& classes, double widthMicrometres);

// Counts one circularized value (metres) into its class.
void addToDiameterClasses(DiameterClasses& classes, float diameter);

// The class of a diameter in metres, for classes of the given width in micrometres;
// -1 for a value that is not finite or not positive, MAX_DIAMETER_CLASSES for the open
// class beyond the counted ones.
int32_t diameterClassIndex(float diameter, double widthMicrometres);

enum class ClassRowKind { bounded, beyond, notFinitePositive };

// One row of the class table. The shares are percentages: of every conduit counted, and
// of the sum of d^4 over the classed conduits (their share of Kh), with its running sum.
// The row of the values that are not finite or not positive has no bounds and no share of
// Kh (NaN); the open class has no upper bound (infinity).
struct ClassRow {
    ClassRowKind kind;
    double fromMicrometres;
    double toMicrometres;
    int32_t conduits;
    double percentConduits;
    double percentKh;
    double cumulativePercentKh;
};

// The sums that the shares divide by: every conduit counted, and sum d^4 over the classed
// ones in class order (so that the running share of the last class is exactly 100).
struct ClassTotals {
    int32_t conduits;
    double sumD4;
};
ClassTotals diameterClassTotals(const DiameterClasses& classes);

// The rows of the table, in order: the classes from 0 up to the last that holds a conduit
// (empty ones between included), the open class when it holds any, then always the row of
// the values that are not finite or not positive, so every conduit is accounted for.
template <typename Visit>
void forEachClassRow(const DiameterClasses& classes, Visit visit) {
    const ClassTotals totals = diameterClassTotals(classes);
    const double width = classes.widthMicrometres;
    const auto percentOf = [](double part, double whole) { return 100.0 * part / whole; };
    double cumulative = 0.0;
    const auto classRow = [&](ClassRowKind kind, double from, double to, const DiameterClass& c) {
        cumulative += c.sumD4;
        visit(ClassRow{kind, from, to, c.conduits, percentOf(c.conduits, totals.conduits),
                       percentOf(c.sumD4, totals.sumD4), percentOf(cumulative, totals.sumD4)});
    };
    for (int32_t k = 0; k < classes.used; ++k) {
        classRow(ClassRowKind::bounded, k * width, (k + 1) * width, classes.bounded[k]);
    }
    if (classes.beyond.conduits > 0) {
        classRow(ClassRowKind::beyond, MAX_DIAMETER_CLASSES * width, std::numeric_limits<double>::infinity(), classes.beyond);
    }
    const double none = std::numeric_limits<double>::quiet_NaN();
    visit(ClassRow{ClassRowKind::notFinitePositive, none, none, classes.notFinitePositive,
                   percentOf(classes.notFinitePositive, totals.conduits), none, none});
}
