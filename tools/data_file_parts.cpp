// The files a set of measurements is written to.
#include "tools/data_file_parts.h"

#include <unistd.h>

#include <algorithm>

#include "cli/options.h"

using cli::quotedProblem;

namespace fs = std::filesystem;

std::string setNameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name.find('/') != std::string_view::npos) return quotedProblem("the name ", name, " holds a '/': it names files");
    for (const char c : name) {
        // Cast to unsigned char so bytes of 0x80 and above, as in UTF-8 names, are not read as
        // negative; only bytes below 0x20 are refused.
        if (static_cast<unsigned char>(c) < 0x20) return quotedProblem("the name ", name, " holds a control character");
    }
    return {};
}

std::string outputFolderProblem(const std::string& folder) {
    std::error_code error;
    // The error_code overload does not throw; a path that cannot be checked counts as no folder.
    if (folder.empty() || !fs::is_directory(folder, error)) return quotedProblem("there is no folder ", folder, "");
    // Write permission lets entries be created in the folder, search permission (X_OK) lets them
    // be reached by path.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return quotedProblem("no permission to write in the folder ", folder, "");
    return {};
}

namespace {

std::string partNumber(std::size_t k, std::size_t parts) {
    // The width is the digit count of parts, at least two: with 12 parts k 3 gives "03", with 150
    // parts k 7 gives "007"; std::min keeps the padding count from wrapping below zero when k has
    // more digits than the width.
    const std::size_t width = std::max<std::size_t>(2, std::to_string(parts).size());
    const std::string digits = std::to_string(k);
    return std::string(width - std::min(width, digits.size()), '0') + digits;
}

}  // namespace

std::vector<fs::path> dataFilePartPaths(const std::string& folder, const std::string& name, std::size_t parts) {
    std::vector<fs::path> paths;
    for (std::size_t k = 1; k <= parts; ++k) {
        // A single part has no number; parts 0 gives no paths at all.
        const std::string suffix = parts == 1 ? ".dat" : "-" + partNumber(k, parts) + ".dat";
        paths.push_back(fs::path(folder) / (name + suffix));
    }
    return paths;
}
