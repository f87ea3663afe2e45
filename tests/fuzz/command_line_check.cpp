// The command line as Windows passes it: a desktop's shell builds it from the program's
// path and a list of arguments (quoting each by Windows' rules), and the program splits it
// back. On arbitrary paths and arguments both ways must agree, and splitting must stay
// inside its buffer however long an argument is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_line.h"
#include "platform/common/desktop.h"
#include "shell/open_selection.h"
#include "tests/fuzz/fuzz_checks.h"

namespace {

// WinMain's argument text split by the program's rule, each argument kept whole.
std::vector<std::string> splitArguments(std::string_view text) {
    const std::string terminated(text);
    std::vector<char> out(terminated.size() + 1);
    ArgumentCursor cursor{terminated.c_str()};
    std::vector<std::string> arguments;
    while (nextArgument(cursor, out.data(), out.size())) arguments.emplace_back(out.data());
    return arguments;
}

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list) text += "[" + item + "]";
    return text;
}

// The built command line names the program and gives back every argument as it was.
Finding roundTripFinding(const std::string& program, const std::vector<std::string>& arguments) {
    const std::string commandLine = qv::buildCommandLine(program, arguments);
    if (qv::programPart(commandLine) != program) return "the program's path reads back otherwise from " + commandLine;
    const std::vector<std::string> read = splitArguments(qv::argumentsPart(commandLine));
    if (read != arguments) return "arguments " + joined(arguments) + " read back as " + joined(read);
    return {};
}

// With a buffer of `capacity` bytes each argument is its whole self cut to capacity - 1
// bytes, and nothing is written past the buffer (a heap block of exactly that size, so
// that the address sanitizer sees any byte beyond).
Finding smallBufferFinding(const std::string& text, std::size_t capacity, const std::vector<std::string>& whole) {
    std::vector<char> out(capacity);
    ArgumentCursor cursor{text.c_str()};
    std::size_t k = 0;
    for (; nextArgument(cursor, out.data(), capacity); ++k) {
        if (k >= whole.size()) return "a small buffer reads more arguments";
        if (std::string(out.data()) != whole[k].substr(0, capacity - 1)) return "a small buffer cuts argument " + std::to_string(k) + " otherwise";
    }
    if (k != whole.size()) return "a small buffer reads fewer arguments";
    return {};
}

}  // namespace

Finding checkCommandLine(const uint8_t* data, std::size_t size) {
    InputBytes in{data, size};
    const std::size_t capacity = 1 + in.byte() % 64;
    // The rest, up to a NUL, is a command line's argument text as any program may be given.
    const std::string_view rest(reinterpret_cast<const char*>(data) + in.at, size - in.at);
    const std::string text(rest.substr(0, rest.find('\0')));
    const std::vector<std::string> arguments = splitArguments(text);
    if (Finding f = smallBufferFinding(text, capacity, arguments); !f.empty()) return f;
    // Built again from what it gave, it gives the same; likewise for the pieces between
    // NULs taken as a path (which cannot hold a double quote) and arguments of their own.
    if (Finding f = roundTripFinding("C:\\Program Files\\Quorvalen\\quorvalen.exe", arguments); !f.empty()) return f;
    std::vector<std::string> pieces(1);
    for (const char c : rest) {
        if (c == '\0') {
            pieces.emplace_back();
        } else if (pieces.size() > 1 || c != '"') {
            pieces.back() += c;
        }
    }
    const std::string program = pieces.front();
    pieces.erase(pieces.begin());
    return roundTripFinding(program, pieces);
}
