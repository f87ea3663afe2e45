// The Poisson problem by finite differences on the pixel grid. Each lumen pixel is one
// unknown at its centre; the wall lies on the faces of the pixels around the lumen. The
// five-point stencil, with spacings hx and hy (non-square pixels exactly):
//     sum over the four neighbours of (w_centre - w_neighbour) / h^2 = 1
// A neighbour outside the lumen is a ghost value -w_centre, so that w is 0 on the face
// between them: it adds a second 1/h^2 to the diagonal. The matrix is symmetric positive
// definite (every lumen has a wall), so a sparse Cholesky factorization solves it.
#include "lumen/lumen_flow.h"

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <span>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

constexpr double NOT_COMPUTED = std::numeric_limits<double>::quiet_NaN();

using SparseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int32_t>;

// The runs of one lumen indexed by row, and each run's first unknown.
struct LumenGrid {
    std::span<const PixelRun> runs;
    int32_t top = 0;
    std::vector<uint32_t> rowFirstRun;  // rows top .. bottom + 1
    std::vector<int32_t> runFirstUnknown;
    int32_t unknowns = 0;

    LumenGrid(const LuminaImage& image, const Lumen& lumen)
        : runs(image.runs.data() + lumen.firstRun, lumen.runCount) {
        top = runs.front().y;
        const int32_t rows = runs.back().y - top + 1;
        rowFirstRun.assign(static_cast<std::size_t>(rows) + 1, static_cast<uint32_t>(runs.size()));
        runFirstUnknown.resize(runs.size());
        for (std::size_t i = runs.size(); i-- > 0;) rowFirstRun[static_cast<std::size_t>(runs[i].y - top)] = static_cast<uint32_t>(i);
        for (std::size_t r = static_cast<std::size_t>(rows); r-- > 0;) rowFirstRun[r] = std::min(rowFirstRun[r], rowFirstRun[r + 1]);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            runFirstUnknown[i] = unknowns;
            unknowns += runs[i].x1 - runs[i].x0;
        }
    }

    // The unknown of pixel (x, y), or -1 when it is not in the lumen.
    int32_t unknownAt(int32_t x, int32_t y) const {
        const int32_t r = y - top;
        if (r < 0 || r + 1 >= static_cast<int32_t>(rowFirstRun.size())) return -1;
        const auto first = runs.begin() + rowFirstRun[static_cast<std::size_t>(r)];
        const auto last = runs.begin() + rowFirstRun[static_cast<std::size_t>(r) + 1];
        const auto run = std::upper_bound(first, last, x, [](int32_t v, const PixelRun& p) { return v < p.x1; });
        if (run == last || run->x0 > x) return -1;
        return runFirstUnknown[static_cast<std::size_t>(run - runs.begin())] + (x - run->x0);
    }
};

// One pixel of the lumen while its unknowns are ordered: its place in the box and its
// unknown in raster order.
struct OrderedPixel {
    int32_t x;
    int32_t y;
    int32_t unknown;
};

// Parts of this many pixels or fewer are numbered in raster order (measured: smaller
// leaves factorize faster than larger ones on lumina tens of pixels across).
constexpr std::size_t DISSECTION_LEAF = 4;

// Nested dissection on the grid: a line of pixels across the longer side of the part's
// box separates it into two parts that share no neighbour; both are numbered first, the
// line last. The Cholesky factor then fills in only within the parts and towards the
// lines, about as little as a minimum-degree ordering gives, at the cost of a partition
// per level instead of a graph search. The order depends on the lumen's shape alone, not
// on where it lies in the image.
void dissect(std::span<OrderedPixel> part, std::vector<int32_t>& indexOf, int32_t& next) {
    if (part.size() <= DISSECTION_LEAF) {
        // In raster order: the partitions above shuffled them, and a shuffled patch fills in.
        std::sort(part.begin(), part.end(), [](const OrderedPixel& a, const OrderedPixel& b) { return a.unknown < b.unknown; });
        for (const OrderedPixel& p : part) indexOf[static_cast<std::size_t>(p.unknown)] = next++;
        return;
    }
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (const OrderedPixel& p : part) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    const bool acrossX = x1 - x0 >= y1 - y0;
    const int32_t line = acrossX ? x0 + (x1 - x0) / 2 : y0 + (y1 - y0) / 2;
    auto along = [acrossX](const OrderedPixel& p) { return acrossX ? p.x : p.y; };
    const auto lowEnd = std::partition(part.begin(), part.end(), [&](const OrderedPixel& p) { return along(p) < line; });
    const auto highEnd = std::partition(lowEnd, part.end(), [&](const OrderedPixel& p) { return along(p) > line; });
    const auto low = static_cast<std::size_t>(lowEnd - part.begin()), high = static_cast<std::size_t>(highEnd - lowEnd);
    dissect(part.subspan(0, low), indexOf, next);
    dissect(part.subspan(low, high), indexOf, next);
    // The separator in raster order too: it fills in less towards the lines above it.
    const std::span<OrderedPixel> separator = part.subspan(low + high);
    std::sort(separator.begin(), separator.end(), [](const OrderedPixel& a, const OrderedPixel& b) { return a.unknown < b.unknown; });
    for (const OrderedPixel& p : separator) indexOf[static_cast<std::size_t>(p.unknown)] = next++;
}

// The unknowns' numbering for the factorization: indexOf[raster unknown].
std::vector<int32_t> dissectionOrder(const LumenGrid& grid) {
    std::vector<OrderedPixel> pixels;
    pixels.reserve(static_cast<std::size_t>(grid.unknowns));
    int32_t unknown = 0;
    for (const PixelRun& run : grid.runs) {
        for (int32_t x = run.x0; x < run.x1; ++x) pixels.push_back({x, run.y, unknown++});
    }
    std::vector<int32_t> indexOf(static_cast<std::size_t>(grid.unknowns));
    int32_t next = 0;
    dissect(pixels, indexOf, next);
    return indexOf;
}

// The lower triangle of the matrix with the unknowns numbered by indexOf, built column by
// column: the diagonal, then the neighbours numbered later, in ascending order.
SparseMatrix poissonMatrix(const LumenGrid& grid, PixelSize pixel, const std::vector<int32_t>& indexOf) {
    const double cx = 1.0 / (pixel.xMicrometres * pixel.xMicrometres);
    const double cy = 1.0 / (pixel.yMicrometres * pixel.yMicrometres);
    const auto n = static_cast<std::size_t>(grid.unknowns);
    struct Column {
        double diagonal;
        int32_t neighbours[4];  // numbered, -1 where the wall is
    };
    std::vector<Column> columns(n);
    int32_t unknown = 0;
    for (const PixelRun& run : grid.runs) {
        for (int32_t x = run.x0; x < run.x1; ++x, ++unknown) {
            const int32_t west = x > run.x0 ? unknown - 1 : -1;
            const int32_t east = x + 1 < run.x1 ? unknown + 1 : -1;
            const int32_t north = grid.unknownAt(x, run.y - 1);
            const int32_t south = grid.unknownAt(x, run.y + 1);
            Column& c = columns[static_cast<std::size_t>(indexOf[static_cast<std::size_t>(unknown)])];
            c.diagonal = cx * ((west < 0 ? 2 : 1) + (east < 0 ? 2 : 1)) + cy * ((north < 0 ? 2 : 1) + (south < 0 ? 2 : 1));
            const int32_t around[4] = {west, east, north, south};
            for (int k = 0; k < 4; ++k) c.neighbours[k] = around[k] < 0 ? -1 : indexOf[static_cast<std::size_t>(around[k])];
        }
    }
    SparseMatrix matrix(grid.unknowns, grid.unknowns);
    matrix.reserve(static_cast<Eigen::Index>(n) * 3);
    for (std::size_t j = 0; j < n; ++j) {
        const Column& c = columns[j];
        // West and east share the x spacing, north and south the y spacing.
        std::pair<int32_t, double> later[4];
        int count = 0;
        for (int k = 0; k < 4; ++k) {
            if (c.neighbours[k] > static_cast<int32_t>(j)) later[count++] = {c.neighbours[k], k < 2 ? -cx : -cy};
        }
        for (int k = 1; k < count; ++k) {  // at most four: an insertion sort
            for (int i = k; i > 0 && later[i].first < later[i - 1].first; --i) std::swap(later[i], later[i - 1]);
        }
        matrix.startVec(static_cast<Eigen::Index>(j));
        matrix.insertBack(static_cast<Eigen::Index>(j), static_cast<Eigen::Index>(j)) = c.diagonal;
        for (int k = 0; k < count; ++k) matrix.insertBack(later[k].first, static_cast<Eigen::Index>(j)) = later[k].second;
    }
    matrix.finalize();
    return matrix;
}

// The integral of w over the lumen, or NaN when the system could not be solved.
double conductance(const LumenGrid& grid, PixelSize pixel) {
    const bool direct = static_cast<uint64_t>(grid.unknowns) <= DIRECT_SOLVE_PIXELS;
    // Conjugate gradients need no fill-reducing order: raster order, and no memory for one.
    std::vector<int32_t> indexOf;
    if (direct) {
        indexOf = dissectionOrder(grid);
    } else {
        indexOf.resize(static_cast<std::size_t>(grid.unknowns));
        std::iota(indexOf.begin(), indexOf.end(), 0);
    }
    const SparseMatrix lower = poissonMatrix(grid, pixel, indexOf);
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(grid.unknowns);
    Eigen::VectorXd w;
    if (direct) {
        // The unknowns come already ordered for little fill.
        Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower, Eigen::NaturalOrdering<int32_t>> solver(lower);
        if (solver.info() != Eigen::Success) return NOT_COMPUTED;
        w = solver.solve(ones);
    } else {
        const SparseMatrix full = lower.selfadjointView<Eigen::Lower>();
        Eigen::ConjugateGradient<SparseMatrix, Eigen::Lower | Eigen::Upper, Eigen::IncompleteCholesky<double>> solver;
        solver.setTolerance(1e-10);  // d goes as the fourth root: far below its last digit
        solver.setMaxIterations(100000);
        solver.compute(full);
        w = solver.solve(ones);
        if (solver.info() != Eigen::Success) return NOT_COMPUTED;
    }
    return w.sum() * pixel.xMicrometres * pixel.yMicrometres;
}

// Centroid, area and the ellipse of equal second moments. Each pixel is a small
// rectangle, so its own second moment h^2 / 12 is added: a rectangle of pixels then has
// exactly the moments of the rectangle.
void measureGeometry(const LumenGrid& grid, PixelSize pixel, LumenMeasure& m) {
    double n = 0, sx = 0, sy = 0;
    for (const PixelRun& run : grid.runs) {
        const double count = run.x1 - run.x0;
        n += count;
        sx += count * (run.x0 + run.x1) / 2.0;  // sum of pixel centres x + 0.5
        sy += count * (run.y + 0.5);
    }
    const double cx = sx / n, cy = sy / n;
    double sxx = 0, syy = 0, sxy = 0;
    for (const PixelRun& run : grid.runs) {
        const double count = run.x1 - run.x0;
        const double dy = run.y + 0.5 - cy;
        const double mean = (run.x0 + run.x1) / 2.0 - cx;  // sum over the run of (x - cx)^2 in closed form
        sxx += count * mean * mean + count * (count * count - 1) / 12.0;
        syy += count * dy * dy;
        sxy += count * mean * dy;
    }
    const double hx = pixel.xMicrometres, hy = pixel.yMicrometres;
    const double vxx = sxx / n * hx * hx + hx * hx / 12.0, vyy = syy / n * hy * hy + hy * hy / 12.0, vxy = sxy / n * hx * hy;
    const double mid = (vxx + vyy) / 2.0, spread = std::sqrt((vxx - vyy) * (vxx - vyy) / 4.0 + vxy * vxy);
    m.xMicrometres = cx * hx;
    m.yMicrometres = cy * hy;
    m.areaSquareMicrometres = n * hx * hy;
    m.equivalentCircleMicrometres = std::sqrt(4.0 * m.areaSquareMicrometres / std::numbers::pi);
    m.ellipseMajorMicrometres = 4.0 * std::sqrt(mid + spread);
    m.ellipseMinorMicrometres = 4.0 * std::sqrt(std::max(0.0, mid - spread));
    m.ellipseMinorPixels = m.ellipseMinorMicrometres / std::max(hx, hy);
}

}  // namespace

namespace {

// Lumina of this many pixels or fewer are remembered by shape: small lumina (specks, single
// latewood tracheids, the cells of a regular tissue) recur in the same outline, and the
// flow of an outline does not depend on where it lies, bit for bit, since its unknowns'
// numbering and matrix do not. Larger outlines seldom recur and would only fill memory.
constexpr uint64_t REMEMBERED_PIXELS = 512;

// The outline of a lumen relative to its first row and leftmost pixel: y, x0, x1 per run.
std::vector<int32_t> shapeKey(const LumenGrid& grid) {
    int32_t left = INT32_MAX;
    for (const PixelRun& run : grid.runs) left = std::min(left, run.x0);
    std::vector<int32_t> key;
    key.reserve(grid.runs.size() * 3);
    for (const PixelRun& run : grid.runs) {
        key.insert(key.end(), {run.y - grid.top, run.x0 - left, run.x1 - left});
    }
    return key;
}

struct ShapeHash {
    std::size_t operator()(const std::vector<int32_t>& key) const {
        uint64_t h = 1469598103934665603u;  // FNV-1a over the values
        for (int32_t v : key) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211u;
        return static_cast<std::size_t>(h);
    }
};

// One worker's conductances of the outlines it has solved, per unit pixel area.
using ShapeMemory = std::unordered_map<std::vector<int32_t>, double, ShapeHash>;

LumenMeasure measureLumen(const LuminaImage& image, std::size_t lumen, PixelSize pixel, bool solve, ShapeMemory* memory) {
    const LumenGrid grid(image, image.lumina[lumen]);
    LumenMeasure m{};
    measureGeometry(grid, pixel, m);
    m.conductance = NOT_COMPUTED;
    if (solve && memory && image.lumina[lumen].pixels <= REMEMBERED_PIXELS) {
        auto [place, isNew] = memory->try_emplace(shapeKey(grid), 0.0);
        if (isNew) place->second = conductance(grid, pixel);
        m.conductance = place->second;
    } else if (solve) {
        m.conductance = conductance(grid, pixel);
    }
    m.circularizedMicrometres = std::sqrt(std::sqrt(128.0 * m.conductance / std::numbers::pi));
    return m;
}

}  // namespace

LumenMeasure measureLumen(const LuminaImage& image, std::size_t lumen, PixelSize pixel, bool solve) {
    return measureLumen(image, lumen, pixel, solve, nullptr);
}

std::vector<LumenMeasure> measureLumina(const LuminaImage& image, PixelSize pixel, const std::vector<bool>& solve,
                                        unsigned threads) {
    std::vector<LumenMeasure> measures(image.lumina.size());
    std::atomic<std::size_t> next{0};
    // Lumina are taken in small batches; each result goes to its own slot, so the order of
    // the results is the lumina's whatever the workers' timing. A remembered outline gives
    // the very value its solve gives, so which worker remembers what does not matter.
    constexpr std::size_t BATCH = 16;
    auto work = [&] {
        ShapeMemory memory;
        for (std::size_t from; (from = next.fetch_add(BATCH)) < measures.size();) {
            for (std::size_t l = from; l < std::min(from + BATCH, measures.size()); ++l) {
                measures[l] = measureLumen(image, l, pixel, solve[l], &memory);
            }
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < std::max(1u, threads); ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    return measures;
}
