// quorvalen-report's command line: its table of options, read by the parser every program
// shares, and what the user asked for. Every value is checked here, before any file is
// loaded or anything is written.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "figure/class_figure.h"
#include "hydraulics/hydraulic_sums.h"
#include "view/view_metrics.h"

inline constexpr char REPORT_PROGRAM[] = "quorvalen-report";

enum class OutputMode { page, layout, clip, json, perFile, perConduit, classes };

// Classes of 10 um unless --classes=WIDTH says otherwise: fine enough for vessels of 20 to
// 400 um, as wood anatomists class them.
inline constexpr double DEFAULT_CLASS_WIDTH_MICROMETRES = 10.0;

// More readers than this would only wait for the one thread that accumulates.
inline constexpr std::size_t MAX_JOBS = 1024;

struct ReportRequest {
    OutputMode mode = OutputMode::page;
    bool modeChosen = false;
    bool help = false;
    bool version = false;
    ViewMetrics metrics{};
    std::size_t jobs = 0;  // threads that read the files; 0 until given
    bool hydraulics = false;  // the summaries under the page, in the JSON, in the CSV
    HydraulicSettings hydraulicSettings = WATER_AT_20C;
    double classWidth = DEFAULT_CLASS_WIDTH_MICROMETRES;
    std::string plotPath;  // empty: no figure
    FigureFormat plotFormat = FigureFormat::png;
    std::vector<const char*> files;
    std::string error;  // a usage error, one line; empty when the command line is good
};

ReportRequest parseReportCommandLine(int argc, char** argv);

// The options' part of --help.
void printReportOptions(std::FILE* out);
