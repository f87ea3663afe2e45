// One command line for every program: each program declares its options as a table, and one
// parser and one help printer serve them all. The conventions: -h/--help and --version
// everywhere; "--opt=value" or "--opt value"; an unambiguous beginning of a long option
// stands for it ("--visc" for "--viscosity"); "--" ends the options; a usage error is one
// line on standard error and exit status 2.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

inline constexpr int EXIT_USAGE = 2;

enum class Value { none, required, optional };

// How the parser knows an option. A row with neither name is a line of help text only.
struct OptionName {
    char shortName;         // '\0': none
    const char* longName;   // without its "--"; null: none
    Value value;
    const char* valueName;  // what a missing value is called: "option '--area' needs AREA"
};

// How help lists an option: as written ("-j N, --jobs N") and what it does, its lines
// separated by '\n'. With no shown form the text stands as it is, as a heading.
struct OptionHelp {
    const char* shown;
    const char* text;
};

// One row of a program's option table. apply takes the value (null for a flag, and for an
// optional value not given) and returns what is wrong with it, empty when it is good.
template <typename Request>
struct Option {
    OptionName name;
    std::string (*apply)(Request& request, const char* value);
    OptionHelp help;
};

// What the command line holds besides the options the table applied.
struct CommandLine {
    std::vector<const char*> operands;  // in order; every argument after "--" is one
    bool help = false;
    bool version = false;
    std::string error;  // the first usage error, one line; empty when there is none
};

// Walks argv[1..argc): each option of names (plus --help and --version) is handed to
// takeOption with its index in names and its value; the walk stops at the first problem.
using TakeOption = std::function<std::string(std::size_t option, const char* value)>;
CommandLine walkCommandLine(std::span<const OptionName> names, int argc, char** argv, const TakeOption& takeOption);

template <typename Request, std::size_t N>
std::vector<OptionName> optionNames(const Option<Request> (&options)[N]) {
    std::vector<OptionName> names;
    for (const Option<Request>& option : options) names.push_back(option.name);
    return names;
}

// The one parser: applies every option of the table to request, in the order given.
template <typename Request, std::size_t N>
CommandLine parseCommandLine(const Option<Request> (&options)[N], Request& request, int argc, char** argv) {
    return walkCommandLine(optionNames(options), argc, argv,
                           [&](std::size_t option, const char* value) { return options[option].apply(request, value); });
}

// The one parser for a program with no options of its own, only those of every program.
inline CommandLine parseCommandLine(int argc, char** argv) { return walkCommandLine({}, argc, argv, {}); }

// The help of every option, then of -h/--help, --version and "--" (endOfOptions says what
// follows it), in two columns.
void printOptionHelp(std::FILE* out, std::span<const OptionHelp> rows, const char* endOfOptions);

template <typename Request, std::size_t N>
void printOptionHelp(std::FILE* out, const Option<Request> (&options)[N], const char* endOfOptions) {
    std::vector<OptionHelp> rows;
    for (const Option<Request>& option : options) rows.push_back(option.help);
    printOptionHelp(out, rows, endOfOptions);
}

// Prints a program's whole --help text to out.
using PrintHelp = void (*)(std::FILE* out);

// What every program answers before its work when the command line asks for none: a usage
// error is "PROGRAM: PROBLEM (try 'PROGRAM --help')" on standard error and EXIT_USAGE;
// --help prints the program's help, --version "PROGRAM (Quorvalen) VERSION", both on
// standard output and with status 0. Checked in that order. Nothing when the command line
// asks for the program's work, whose status is the program's own.
std::optional<int> answerBeforeWork(const char* program, const std::string& error, bool help, bool version,
                                    PrintHelp printHelp);

// What the user wrote, in single quotes, with control characters escaped (\n, \t, \xNN),
// so that a message stays one line whatever the argument held.
std::string quoted(std::string_view text);

// A problem that quotes what the user wrote: before 'quoted' after.
std::string quotedProblem(std::string_view before, std::string_view text, std::string_view after);

}  // namespace cli
