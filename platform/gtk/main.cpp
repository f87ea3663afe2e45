// quorvalen: the program's own WinMain on the GTK desktop, a real window on Linux.
// Files named on the command line are passed on as a desktop's shell passes them (the
// program loads them at start), and the process exits with WinMain's result. --help and
// --version answer without opening a window; GTK's own options (--display) are taken too.
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "platform/command_line.h"
#include "platform/common/desktop.h"
#include "platform/gtk/gtk_desktop.h"

namespace {

constexpr char PROGRAM[] = "quorvalen";

const char USAGE[] =
    "Usage: quorvalen [OPTION]... [FILE]...\n"
    "Opens the window and loads the measurement data files named, in order, as if they\n"
    "were chosen together in the Open dialog.\n"
    "\n";

const char USAGE_END[] =
    "\n"
    "GTK's own options, such as --display DISPLAY, are taken too.\n"
    "Exit status: 0 when the window is closed, 1 when no display can be opened, 2 on a\n"
    "usage error.\n";

// The window has no options of its own, only those of every program.
void printHelp(std::FILE* out) {
    std::fputs(USAGE, out);
    cli::printOptionHelp(out, {}, "every later argument is a file");
    std::fputs(USAGE_END, out);
}

// The module's instance handle: the traditional image base of a Windows executable.
const auto INSTANCE = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});

// GTK's own widgets speak the user's language, but every number the program writes (the
// page, messages, SaveClip, the settings file) keeps the decimal point it always had: the
// numeric category stays "C" whatever the desktop's language.
void setLocales() {
    gtk_disable_setlocale();
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

int main(int argc, char** argv) {
    setLocales();
    g_set_prgname("quorvalen");
    // GTK takes its own options out of argv first; it opens no display yet, and it leaves
    // "--" and everything after it to us.
    if (!gtk_parse_args(&argc, &argv)) {
        std::fputs("quorvalen: GTK cannot start\n", stderr);
        return 1;
    }
    const cli::CommandLine line = cli::parseCommandLine(argc, argv);
    if (const auto answered = cli::answerBeforeWork(PROGRAM, line.error, line.help, line.version, printHelp)) {
        return *answered;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("quorvalen: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n", stderr);
        return 1;
    }
    g_set_application_name("Quorvalen");
    const std::vector<std::string> files(line.operands.begin(), line.operands.end());
    std::string commandLine = qv::buildCommandLine(qv::programPathOf(argv[0]), files);

    qv::gtk::GtkDesktop desktop;
    qv::installBackend(&desktop);
    qv::setCommandLine(commandLine);
    std::string argumentText(qv::argumentsPart(commandLine));
    int code = WinMain(INSTANCE, nullptr, argumentText.data(), SW_SHOWDEFAULT);
    desktop.storeClipboard();
    qv::installBackend(nullptr);
    return code;
}
