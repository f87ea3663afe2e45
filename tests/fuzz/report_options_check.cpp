// quorvalen-report's option values on arbitrary bytes: what the parser accepts is a value
// the summaries can compute with, what it refuses is said in one printable line, and
// every way of writing the same option reads the same.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tools/report_options.h"

namespace {

// The options whose values are read; the spellings of each that must read alike.
struct ValueOption {
    const char* name;       // --name=VALUE
    const char* prefix;     // an unambiguous beginning of the name
    const char* shortName;  // -xVALUE and -x VALUE; null when none
    bool separateValue;     // --name VALUE too (not for an optional value)
};

constexpr ValueOption VALUE_OPTIONS[] = {
    {"--area", "--ar", nullptr, true},         {"--classes", "--cla", nullptr, false},
    {"--viscosity", "--vis", nullptr, true},   {"--density", "--den", nullptr, true},
    {"--jobs", "--jo", "-j", true},            {"--layout", "--lay", nullptr, true},
};

// A parse, with what its file operands were while the arguments lived.
struct Parsed {
    ReportRequest request;
    bool fileKept;  // the one file, and nothing else, is to be loaded
};

// The other arguments: one file, so that only the option can be wrong.
Parsed parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quorvalen-report");
    arguments.emplace_back("data.dat");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Parsed parsed{parseReportCommandLine(static_cast<int>(arguments.size()), argv.data()), false};
    const std::vector<const char*>& files = parsed.request.files;
    parsed.fileKept = files.size() == 1 && std::strcmp(files.front(), "data.dat") == 0;
    parsed.request.files.clear();  // they point into arguments
    return parsed;
}

// The spellings of option with value, the first being --name=VALUE.
std::vector<std::vector<std::string>> spellings(const ValueOption& option, const std::string& value) {
    std::vector<std::vector<std::string>> all = {{std::string(option.name) + "=" + value}, {std::string(option.prefix) + "=" + value}};
    if (option.separateValue) all.push_back({option.name, value});
    if (option.shortName != nullptr) {
        all.push_back({option.shortName, value});
        // -jVALUE: a value that begins with nothing is "-j" alone, which wants the next argument.
        if (!value.empty()) all.push_back({std::string(option.shortName) + value});
    }
    return all;
}

Finding messageProblem(const std::string& error) {
    for (const char c : error) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return "the message holds a control character: " + error;
    }
    return {};
}

bool sameRequest(const ReportRequest& a, const ReportRequest& b) {
    return a.error == b.error && a.mode == b.mode && a.modeChosen == b.modeChosen && a.jobs == b.jobs &&
           a.hydraulics == b.hydraulics && std::memcmp(&a.metrics, &b.metrics, sizeof a.metrics) == 0 &&
           std::memcmp(&a.hydraulicSettings, &b.hydraulicSettings, sizeof a.hydraulicSettings) == 0 &&
           std::memcmp(&a.classWidth, &b.classWidth, sizeof a.classWidth) == 0 && a.files.size() == b.files.size();
}

// What an accepted request must hold, whatever the value was.
Finding acceptedProblem(const ReportRequest& request) {
    const HydraulicSettings& settings = request.hydraulicSettings;
    const bool areaGiven = settings.areaSquareMetres != 0.0 || settings.areaSquareMillimetres != 0.0;
    if (areaGiven && !(isComputableSetting(settings.areaSquareMetres) && isComputableSetting(settings.areaSquareMillimetres))) {
        return "an area was accepted that cannot be computed with";
    }
    if (!isComputableSetting(settings.viscosity) || !isComputableSetting(settings.density)) {
        return "a viscosity or density was accepted that cannot be computed with";
    }
    if (!isComputableSetting(request.classWidth * METRES_PER_MICROMETRE)) return "a class width was accepted that cannot be computed with";
    if (request.jobs > MAX_JOBS) return "more threads than allowed were accepted";
    return {};
}

}  // namespace

Finding checkReportOptions(const uint8_t* data, std::size_t size) {
    InputBytes input{data, size};
    const uint8_t choice = input.byte();
    // The rest up to a NUL (an argument cannot hold one) is the value.
    // (An empty input comes as a null pointer, which strnlen may not be given.)
    const char* text = size > input.at ? reinterpret_cast<const char*>(data) + input.at : "";
    const std::string value(text, strnlen(text, size - std::min(size, input.at)));

    // Any argument at all: parsed alike twice (nothing kept between walks), in one line.
    if (choice >= 0x80) {
        const Parsed once = parse({value});
        if (!sameRequest(once.request, parse({value}).request)) return "the same argument read twice differs";
        if (Finding problem = messageProblem(once.request.error); !problem.empty()) return problem;
        return once.request.error.empty() ? acceptedProblem(once.request) : Finding{};
    }
    const ValueOption& option = VALUE_OPTIONS[choice % std::size(VALUE_OPTIONS)];
    const std::vector<std::vector<std::string>> ways = spellings(option, value);
    const Parsed first = parse(ways.front());
    if (Finding problem = messageProblem(first.request.error); !problem.empty()) return problem;
    if (first.request.error.empty()) {
        if (!first.fileKept) return "the file was not kept";
        if (Finding problem = acceptedProblem(first.request); !problem.empty()) return problem;
    }
    for (std::size_t i = 1; i < ways.size(); ++i) {
        const Parsed other = parse(ways[i]);
        if (!sameRequest(first.request, other.request) || first.fileKept != other.fileKept) {
            return "written as '" + ways[i].front() + "' the option reads otherwise: " + other.request.error;
        }
    }
    return {};
}
