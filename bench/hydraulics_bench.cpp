// The cost of the hydraulic summaries and the classes, per file of 3000 conduits, beside
// the statistics the page has always computed for the same file: what the summaries add
// to a load. Oak-like vessels (earlywood 150-350 um, latewood 20-80 um).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

#include "core/analysis_state.h"
#include "core/statistics.h"
#include "hydraulics/hydraulic_sums.h"

namespace {

struct BenchRecord {
    std::unique_ptr<AnalysisState> state = std::make_unique<AnalysisState>();
    std::unique_ptr<HydraulicSums> sums = std::make_unique<HydraulicSums>();

    BenchRecord() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> earlywood(150.0, 350.0);
        std::uniform_real_distribution<double> latewood(20.0, 80.0);
        std::bernoulli_distribution early(0.4);
        resetAnalysis(*state);
        for (float& d : state->fileCircularized) {
            d = static_cast<float>((early(random) ? earlywood(random) : latewood(random)) * 1e-6);
        }
        // A thousand of each kind, each as wide as its circularized value.
        state->fileCircles = state->fileEllipses = state->fileRects = MAX_SHAPES_PER_KIND;
        state->fileElements = MAX_SHAPES_PER_FILE;
        for (int i = 0; i < MAX_SHAPES_PER_KIND; ++i) {
            state->circleDiameter[i] = state->fileCircularized[i];
            state->ellipseMajor[i] = state->ellipseMinor[i] = state->fileCircularized[MAX_SHAPES_PER_KIND + i];
            state->rectRadial[i] = state->rectTangential[i] = state->fileCircularized[2 * MAX_SHAPES_PER_KIND + i];
        }
    }
};

BenchRecord& benchRecord() {
    static BenchRecord record;
    return record;
}

// What the page's statistics cost for the file: the reference the additions compare with.
void BM_AccumulateStatistics(benchmark::State& bench) {
    AnalysisState& state = *benchRecord().state;
    for (auto _ : bench) {
        resetAnalysis(state);
        state.totalCircles = state.totalEllipses = state.totalRects = MAX_SHAPES_PER_KIND;
        state.totalElements = MAX_SHAPES_PER_FILE;
        accumulateStatistics(state, nullptr);
        benchmark::DoNotOptimize(state.sdFourthDiameter);
    }
}
BENCHMARK(BM_AccumulateStatistics)->Unit(benchmark::kMicrosecond);

// Sum d^5 and the count of usable values (--hydraulics), then also the classes of 10 um
// (--classes, --plot), each followed by the summary itself.
void BM_AddFileToHydraulicSums(benchmark::State& bench) {
    BenchRecord& record = benchRecord();
    const double classWidth = static_cast<double>(bench.range(0));
    for (auto _ : bench) {
        resetHydraulicSums(*record.sums, classWidth);
        addFileToHydraulicSums(*record.sums, *record.state);
        benchmark::DoNotOptimize(summarizeHydraulics(*record.state, *record.sums, WATER_AT_20C));
    }
}
BENCHMARK(BM_AddFileToHydraulicSums)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
