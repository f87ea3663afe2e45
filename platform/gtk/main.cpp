// quorvalen: the program's own WinMain on the GTK desktop, a real window on Linux.
// Files named on the command line are passed on as a desktop's shell passes them (the
// program loads them at start), and the process exits with WinMain's result.
// "quorvalen --version" prints the version without opening a window.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quorvalen_version.h"

#include "platform/command_line.h"
#include "platform/common/desktop.h"
#include "platform/gtk/gtk_desktop.h"

namespace {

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
    // The one option of the window: everything else on the command line is a file.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quorvalen (Quorvalen) %s\n", QUORVALEN_VERSION);
        return 0;
    }
    setLocales();
    g_set_prgname("quorvalen");
    if (!gtk_init_check(&argc, &argv)) {
        std::fputs("quorvalen: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n", stderr);
        return 1;
    }
    g_set_application_name("Quorvalen");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string commandLine = qv::buildCommandLine(qv::programPathOf(argv[0]), arguments);

    qv::gtk::GtkDesktop desktop;
    qv::installBackend(&desktop);
    qv::setCommandLine(commandLine);
    std::string argumentText(qv::argumentsPart(commandLine));
    int code = WinMain(INSTANCE, nullptr, argumentText.data(), SW_SHOWDEFAULT);
    desktop.storeClipboard();
    qv::installBackend(nullptr);
    return code;
}
