// The time to write the class figure in each format into the temporary folder, and to
// draw it in memory for a window, for 40 classes of 10 um (oak-like vessels up to 400 um).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "figure/class_figure.h"

namespace {

ClassFigure benchFigure() {
    ClassFigure figure{"Quercus robur B07, ring 1998", "3000 conduits, classes of 10 \xC2\xB5m, Dh = 287.2 \xC2\xB5m", "", {}};
    for (int k = 0; k < 40; ++k) {
        const double middle = 10.0 * k + 5.0;
        // Many narrow latewood vessels, fewer wide earlywood ones that carry most of Kh.
        const double conduits = k < 9 ? 6.0 : 1.5;
        figure.classes.push_back({10.0 * k, 10.0 * k + 10.0, conduits, std::pow(middle / 400.0, 4.0) * 10.0});
    }
    return figure;
}

void BM_WriteClassFigure(benchmark::State& bench, FigureFormat format, const char* extension) {
    const ClassFigure figure = benchFigure();
    const std::string path = (std::filesystem::temp_directory_path() / (std::string("quorvalen-bench-figure.") + extension)).string();
    for (auto _ : bench) {
        const std::string problem = writeClassFigure(path, format, figure);
        if (!problem.empty()) bench.SkipWithError(problem.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}
BENCHMARK_CAPTURE(BM_WriteClassFigure, png, FigureFormat::png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteClassFigure, svg, FigureFormat::svg, "svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteClassFigure, pdf, FigureFormat::pdf, "pdf")->Unit(benchmark::kMillisecond);

// The same figure in memory at a window's size, as a window redraws it.
void BM_DrawClassFigurePixels(benchmark::State& bench) {
    const ClassFigure figure = benchFigure();
    for (auto _ : bench) {
        const FigurePixels image = drawClassFigurePixels(figure, 640);
        if (image.pixels.empty()) bench.SkipWithError("no pixels drawn");
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_DrawClassFigurePixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
