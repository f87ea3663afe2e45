// Save settings into the user's configuration folder, named by XDG_CONFIG_HOME and HOME of
// any bytes, inside a scratch root of this process: the folders are created, the file
// holds the one line that reads back, and nothing is ever written outside the root or
// left half-written beside it.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "shell/settings.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

namespace fs = std::filesystem;

// The root every absolute path of the input is moved under: one per process, emptied
// after each input. In memory where there is such a folder: every save flushes its file
// and folder to the disk, which on a real disk would cost more than all the rest.
const fs::path& scratchRoot() {
    static const fs::path root = [] {
        std::error_code error;
        const fs::path memory = "/dev/shm";
        const fs::path base = fs::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0 ? memory : fs::temp_directory_path();
        return base / ("qv-fuzz-settings-home-" + std::to_string(getpid()));
    }();
    return root;
}

// A value of the input: up to its NUL. An absolute one is moved under the root; one that
// climbs out with ".." is not taken (it would name a place outside the root).
bool takeValue(InputBytes& input, std::string& value, bool& climbs) {
    while (input.at < input.size) {
        const char c = static_cast<char>(input.byte());
        if (c == '\0') break;
        value += c;
    }
    for (std::size_t start = 0; start <= value.size();) {
        const std::size_t end = std::min(value.find('/', start), value.size());
        if (value.compare(start, end - start, "..") == 0) climbs = true;
        start = end + 1;
    }
    if (!value.empty() && value[0] == '/') value = scratchRoot().string() + value;
    return true;
}

std::string contentsOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file under the root, except the one expected, is a finding: a temporary file left
// behind or a file written elsewhere.
Finding strayFile(const std::string& expected) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(scratchRoot(), error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_directory(error) || it->path().lexically_normal() == fs::path(expected).lexically_normal()) continue;
        if (it->path().filename() == "occupied") continue;
        return "a file was left at " + it->path().string();
    }
    return {};
}

}  // namespace

Finding checkSettingsHome(const uint8_t* data, std::size_t size) {
    InputBytes input{data, size};
    const uint8_t flags = input.byte();
    const WindowPlacement placement = input.raw<WindowPlacement>();
    std::string xdg, home;
    bool climbs = false;
    takeValue(input, xdg, climbs);
    takeValue(input, home, climbs);
    if (climbs) return {};

    std::error_code error;
    fs::remove_all(scratchRoot(), error);
    fs::create_directories(scratchRoot() / "bin");
    // A file where a folder is wanted, for paths that run through it.
    std::ofstream(scratchRoot() / "occupied") << "x";
    const std::string beside = (scratchRoot() / "bin" / "quorvalen.ini").string();
    char path[SETTINGS_PATH_CAPACITY];
    std::memcpy(path, beside.c_str(), beside.size() + 1);
    const SettingsEnvironment environment{(flags & 1) != 0, (flags & 2) ? xdg.c_str() : nullptr,
                                          (flags & 4) ? home.c_str() : nullptr};
    const bool relocated = relocateSettingsPath(path, sizeof path, environment);
    if (std::memchr(path, '\0', sizeof path) == nullptr) return "the settings path is not terminated";
    if (!relocated && beside != path) return "a refused relocation changed the path";
    const std::string chosen = path;
    if (chosen.rfind(scratchRoot().string(), 0) != 0) {
        // Only a relative variable is refused; the path then stays beside the program.
        return "the settings path left the scratch root: " + chosen;
    }
    const bool hadOld = (flags & 8) != 0 && fs::is_directory(fs::path(chosen).parent_path(), error);
    if (hadOld) std::ofstream(chosen) << "1 2 3 4\n";
    const std::string before = contentsOf(chosen);

    const WriteOutcome outcome = savePlacementFile(path, placement);
    if (outcome) {
        WindowPlacement read{};
        if (!loadPlacementFile(path, read) || std::memcmp(&read, &placement, sizeof read) != 0)
            return "the saved placement does not read back";
        const std::string line = contentsOf(chosen);
        if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) return "the file is not one line";
    } else {
        if (outcome.error == 0 && outcome.problem == TargetProblem::none) return "a failure without a reason";
        if (contentsOf(chosen) != before) return "a failed save changed the old file";
        if (settingsNotSavedText(path, outcome).find(path) == std::string::npos) return "the message does not name the file";
    }
    return strayFile(outcome || hadOld ? chosen : std::string());
}
