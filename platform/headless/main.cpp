// quorvalen-headless: the program's own WinMain on the headless desktop. Actions come from
// standard input, the transcript goes to standard output, and the process exits with
// WinMain's result (2 for a script the desktop cannot follow).
//
// Options: --command-line TEXT replaces the whole command line the program sees (so the
// settings path can be exercised, e.g. a folder named "jane.doe"); --text-metrics CW,L
// gives the desktop's font CW x L pixel cells (8,16 unless given), so that a page can be
// compared with a real desktop's; every other argument is passed on as the desktop's shell
// would (files named there are loaded at start).
#include <charconv>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/common/desktop.h"
#include "platform/headless/headless_desktop.h"

namespace {

namespace fs = std::filesystem;

// The module's instance handle: the traditional image base of a Windows executable.
const auto INSTANCE = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});

struct Options {
    std::string commandLine;
    bool commandLineGiven = false;
    qv::headless::CellSize cell;
    std::vector<std::string> arguments;
    std::string error;
};

bool parsePositive(std::string_view text, LONG& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out > 0 && out <= 1000;
}

// "CW,L": two whole numbers of pixels.
bool parseCell(std::string_view text, qv::headless::CellSize& cell) {
    std::size_t comma = text.find(',');
    return comma != std::string_view::npos && parsePositive(text.substr(0, comma), cell.width) &&
           parsePositive(text.substr(comma + 1), cell.height);
}

Options parseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--command-line") == 0 && hasValue) {
            options.commandLine = argv[++i];
            options.commandLineGiven = true;
        } else if (std::strcmp(argv[i], "--text-metrics") == 0 && hasValue) {
            if (!parseCell(argv[++i], options.cell)) options.error = "--text-metrics takes CW,L in pixels";
        } else {
            options.arguments.emplace_back(argv[i]);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parseOptions(argc, argv);
    if (!options.error.empty()) {
        std::cerr << "quorvalen-headless: " << options.error << '\n';
        return 2;
    }
    if (!options.commandLineGiven)
        options.commandLine = qv::buildCommandLine(qv::programPathOf(argv[0]), options.arguments);

    qv::headless::HeadlessDesktop desktop(std::cin, std::cout, options.cell);
    qv::installBackend(&desktop);
    qv::setCommandLine(options.commandLine);
    std::error_code ec;
    std::string cwd = fs::current_path(ec).string();
    desktop.write("start command-line \"" + qv::escapeBytes(options.commandLine) + "\" directory \"" +
                  qv::escapeBytes(cwd) + "\"");
    std::string program(qv::programPart(options.commandLine));
    desktop.watchFolder(fs::absolute(program, ec).parent_path().string());
    desktop.watchFolder(cwd);

    std::string arguments(qv::argumentsPart(options.commandLine));
    int code = 0;
    try {
        code = desktop.finish(WinMain(INSTANCE, nullptr, arguments.data(), SW_SHOWDEFAULT));
    } catch (const qv::headless::ScriptError& e) {
        std::cerr << "quorvalen-headless: " << e.what() << '\n';
        desktop.write(std::string("! script error: ") + e.what());
        code = desktop.finish(2, e.what());
    } catch (const qv::headless::DesktopStop& e) {
        code = desktop.finish(e.code, e.what());
    }
    qv::installBackend(nullptr);
    return code;
}
