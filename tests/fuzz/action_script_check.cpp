// The headless desktop driving the real program from an arbitrary action script: whatever
// the script says, the run ends with its exit line, the transcript stays escaped text, and
// nothing outside a scratch folder is read or written.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/common/desktop.h"
#include "platform/headless/headless_desktop.h"
#include "tests/fuzz/fuzz_checks.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand);

namespace {

// The module's instance handle, as quorvalen-headless gives it.
const auto INSTANCE = reinterpret_cast<HINSTANCE>(std::uintptr_t{0x400000});

std::string scratchFolder;

void removeScratch() {
    for (const char* name : {"/Transect A.dat", "/bad.dat", "/quorvalen.ini"}) std::remove((scratchFolder + name).c_str());
    rmdir(scratchFolder.c_str());
}

// A folder of the process's own, with a good and a bad data file for Open dialogs to pick;
// the program is started as if installed there, so its settings file goes there too.
const std::string& scratch() {
    if (scratchFolder.empty()) {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/quorvalen-script-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratchFolder = pattern;
        const struct {
            const char* name;
            const char* text;
        } files[] = {{"/Transect A.dat", "Transect A\n0.000001\n2\n31.5\n28\n1\n40 25\n1\n30 20\n"},
                     {"/bad.dat", "Bad\n0.000001\n2\n31.5\nx\n"}};
        for (const auto& file : files) {
            std::FILE* out = std::fopen((scratchFolder + file.name).c_str(), "wb");
            if (out == nullptr || std::fputs(file.text, out) < 0 || std::fclose(out) != 0) std::abort();
        }
        std::atexit(removeScratch);
    }
    return scratchFolder;
}

bool startsWithWord(std::string_view line, std::string_view word) {
    const std::size_t at = line.find_first_not_of(" \t\r");
    return at != std::string_view::npos && line.substr(at).starts_with(word);
}

// The script, with every file answer that could reach outside the scratch folder (a
// path with a slash, or a step up) left out.
std::string confined(std::string_view script) {
    std::string kept;
    for (std::size_t at = 0; at <= script.size();) {
        const std::size_t end = std::min(script.find('\n', at), script.size());
        const std::string_view line = script.substr(at, end - at);
        const bool answersWithAPath = startsWithWord(line, "pick") || startsWithWord(line, "type");
        const bool leaves = line.find_first_of("/\\") != std::string_view::npos || line.find("..") != std::string_view::npos;
        if (!(answersWithAPath && leaves)) kept.append(line).append("\n");
        at = end + 1;
    }
    return kept;
}

// One run of the program on the desktop, as quorvalen-headless makes it; its exit code.
int runProgram(const std::string& script, std::ostringstream& transcript) {
    std::istringstream actions(script);
    qv::headless::HeadlessDesktop desktop(actions, transcript);
    qv::installBackend(&desktop);
    const std::string commandLine = "\"" + scratch() + "/quorvalen.exe\"";
    qv::setCommandLine(commandLine);
    std::string arguments;
    int code = 0;
    try {
        code = desktop.finish(WinMain(INSTANCE, nullptr, arguments.data(), SW_SHOWDEFAULT));
    } catch (const qv::headless::ScriptError& e) {
        desktop.write(std::string("! script error: ") + e.what());
        code = desktop.finish(2, e.what());
    } catch (const qv::headless::DesktopStop& e) {
        code = desktop.finish(e.code, e.what());
    }
    qv::installBackend(nullptr);
    return code;
}

Finding transcriptFinding(const std::string& transcript, int code) {
    if (code != 0 && code != 2 && code != 3) return "the run ends with exit code " + std::to_string(code);
    for (const char c : transcript) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F) return "the transcript holds an unescaped control byte";
    }
    const std::size_t last = transcript.rfind("\nexit ", transcript.size() - std::min<std::size_t>(transcript.size(), 1));
    const std::string_view tail = last == std::string::npos ? std::string_view(transcript) : std::string_view(transcript).substr(last + 1);
    if (!tail.starts_with("exit " + std::to_string(code)) || !transcript.ends_with("\n"))
        return "the transcript does not end with its exit line";
    return {};
}

}  // namespace

Finding checkActionScript(const uint8_t* data, std::size_t size) {
    const std::string script = confined(std::string_view(reinterpret_cast<const char*>(data), size));
    char before[PATH_MAX];
    if (getcwd(before, sizeof before) == nullptr || chdir(scratch().c_str()) != 0) std::abort();
    std::ostringstream transcript;
    const int code = runProgram(script, transcript);
    if (chdir(before) != 0) std::abort();  // an Open dialog moves the current folder
    return transcriptFinding(transcript.str(), code);
}
