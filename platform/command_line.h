// How Windows reads a command line: the program's path is its first token, from an opening
// double quote to the closing one (or the end), otherwise up to the first blank; what
// follows the blanks after it is WinMain's lpCmdLine. Plain C++, so that the shell (the
// settings path) and every desktop's start-up read a command line by the same rule.
#pragma once

#include <algorithm>
#include <string_view>

namespace qv {

constexpr bool isCommandLineBlank(char c) { return c == ' ' || c == '\t'; }

// The program's path, without its quotes. Leading blanks are skipped.
constexpr std::string_view programPart(std::string_view commandLine) {
    std::size_t start = commandLine.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    commandLine.remove_prefix(start);
    if (commandLine.front() == '"') {
        std::string_view quoted = commandLine.substr(1);
        return quoted.substr(0, quoted.find('"'));
    }
    return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

// WinMain's lpCmdLine: the command line after the program's path and the blanks after it.
constexpr std::string_view argumentsPart(std::string_view commandLine) {
    std::size_t i = commandLine.find_first_not_of(" \t");
    if (i == std::string_view::npos) return {};
    if (commandLine[i] == '"') {
        std::size_t close = commandLine.find('"', i + 1);
        i = close == std::string_view::npos ? commandLine.size() : close + 1;
    } else {
        i = std::min(commandLine.find_first_of(" \t", i), commandLine.size());
    }
    while (i < commandLine.size() && isCommandLineBlank(commandLine[i])) ++i;
    return commandLine.substr(i);
}

}  // namespace qv
