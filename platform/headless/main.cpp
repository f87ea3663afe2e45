// quorvalen-headless: the program's own WinMain on the headless desktop. Actions come from
// standard input, the transcript goes to standard output, and the process exits with
// WinMain's result (2 for a script the desktop cannot follow).
//
// Its options (quorvalen-headless --help): --command-line TEXT replaces the whole command
// line the program sees (so the settings path can be exercised, e.g. a folder named
// "jane.doe"); --text-metrics CW,L gives the desktop's font CW x L pixel cells (8,16 unless
// given), so that a page can be compared with a real desktop's; the files named are passed
// on as the desktop's shell would (the program loads them at start).
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/command_line.h"
#include "platform/common/desktop.h"
#include "platform/headless/headless_desktop.h"

namespace {

namespace fs = std::filesystem;

constexpr char PROGRAM[] = "quorvalen-headless";

// The module's instance handle: the traditional image base of a Windows executable.
const auto INSTANCE = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});

const char USAGE[] =
    "Usage: quorvalen-headless [OPTION]... [FILE]... < ACTIONS\n"
    "Runs the program on the headless desktop: the actions a person would take come from\n"
    "standard input, one per line, and what the person would see goes to standard output.\n"
    "The files named are loaded at start, as the window loads them.\n"
    "\n";

const char USAGE_END[] =
    "\n"
    "Exit status: the program's own, 2 for a script the desktop cannot follow or a usage\n"
    "error.\n";

struct Options {
    std::string commandLine;
    bool commandLineGiven = false;
    qv::headless::CellSize cell;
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

std::string applyCommandLine(Options& options, const char* value) {
    options.commandLine = value;
    options.commandLineGiven = true;
    return {};
}

std::string applyTextMetrics(Options& options, const char* value) {
    if (parseCell(value, options.cell)) return {};
    return cli::quotedProblem("--text-metrics takes CW,L in pixels, 1 to 1000 each, not ", value, "");
}

using cli::Value;

constexpr cli::Option<Options> OPTIONS[] = {
    {{'\0', "command-line", Value::required, "TEXT"}, applyCommandLine,
     {"--command-line TEXT", "the whole command line the program sees, in place of the\n"
                             "program's path and the files, quoted as a desktop quotes them"}},
    {{'\0', "text-metrics", Value::required, "CW,L"}, applyTextMetrics,
     {"--text-metrics CW,L", "the desktop's font cells: CW by L pixels (8,16 unless given)"}},
};

void printHelp(std::FILE* out) {
    std::fputs(USAGE, out);
    cli::printOptionHelp(out, OPTIONS, "every later argument is a file");
    std::fputs(USAGE_END, out);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const cli::CommandLine line = cli::parseCommandLine(OPTIONS, options, argc, argv);
    std::string error = line.error;
    // The files stand in the command line; given beside one, they would be dropped unread.
    if (error.empty() && options.commandLineGiven && !line.operands.empty()) {
        error = cli::quotedProblem("", line.operands.front(), " cannot follow --command-line: name the files in TEXT");
    }
    if (const auto answered = cli::answerBeforeWork(PROGRAM, error, line.help, line.version, printHelp)) {
        return *answered;
    }
    if (!options.commandLineGiven) {
        const std::vector<std::string> files(line.operands.begin(), line.operands.end());
        options.commandLine = qv::buildCommandLine(qv::programPathOf(argv[0]), files);
    }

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
