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
#include <span>
#include <thread>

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

// The lower triangle of the matrix, column by column in the unknowns' raster order: the
// diagonal, then the east and the south neighbour, whose unknowns come later.
SparseMatrix poissonMatrix(const LumenGrid& grid, PixelSize pixel) {
    const double cx = 1.0 / (pixel.xMicrometres * pixel.xMicrometres);
    const double cy = 1.0 / (pixel.yMicrometres * pixel.yMicrometres);
    SparseMatrix matrix(grid.unknowns, grid.unknowns);
    matrix.reserve(static_cast<Eigen::Index>(grid.unknowns) * 3);
    int32_t column = 0;
    for (const PixelRun& run : grid.runs) {
        for (int32_t x = run.x0; x < run.x1; ++x, ++column) {
            const int32_t west = x > run.x0 ? column - 1 : -1;
            const int32_t east = x + 1 < run.x1 ? column + 1 : -1;
            const int32_t north = grid.unknownAt(x, run.y - 1);
            const int32_t south = grid.unknownAt(x, run.y + 1);
            const double diagonal = cx * ((west < 0 ? 2 : 1) + (east < 0 ? 2 : 1)) + cy * ((north < 0 ? 2 : 1) + (south < 0 ? 2 : 1));
            matrix.startVec(column);
            matrix.insertBack(column, column) = diagonal;
            if (east >= 0) matrix.insertBack(east, column) = -cx;
            if (south >= 0) matrix.insertBack(south, column) = -cy;
        }
    }
    matrix.finalize();
    return matrix;
}

// The integral of w over the lumen, or NaN when the system could not be solved.
double conductance(const LumenGrid& grid, PixelSize pixel) {
    const SparseMatrix lower = poissonMatrix(grid, pixel);
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(grid.unknowns);
    Eigen::VectorXd w;
    if (static_cast<uint64_t>(grid.unknowns) <= DIRECT_SOLVE_PIXELS) {
        Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower> solver(lower);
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

LumenMeasure measureLumen(const LuminaImage& image, std::size_t lumen, PixelSize pixel, bool solve) {
    const LumenGrid grid(image, image.lumina[lumen]);
    LumenMeasure m{};
    measureGeometry(grid, pixel, m);
    m.conductance = solve ? conductance(grid, pixel) : NOT_COMPUTED;
    m.circularizedMicrometres = std::sqrt(std::sqrt(128.0 * m.conductance / std::numbers::pi));
    return m;
}

std::vector<LumenMeasure> measureLumina(const LuminaImage& image, PixelSize pixel, const std::vector<bool>& solve,
                                        unsigned threads) {
    std::vector<LumenMeasure> measures(image.lumina.size());
    std::atomic<std::size_t> next{0};
    // Lumina are taken in small batches; each result goes to its own slot, so the order of
    // the results is the lumina's whatever the workers' timing.
    constexpr std::size_t BATCH = 16;
    auto work = [&] {
        for (std::size_t from; (from = next.fetch_add(BATCH)) < measures.size();) {
            for (std::size_t l = from; l < std::min(from + BATCH, measures.size()); ++l) measures[l] = measureLumen(image, l, pixel, solve[l]);
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < std::max(1u, threads); ++t) workers.emplace_back(work);
    work();
    for (std::thread& worker : workers) worker.join();
    return measures;
}
