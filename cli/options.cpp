// The one parser behind every program's options: glibc's getopt_long in its "in order"
// mode, with our own one-line messages instead of its own.
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstring>

#include "quorvalen_version.h"

namespace cli {

namespace {

// The options every program has, after its own.
constexpr OptionName HELP{'h', "help", Value::none, nullptr};
constexpr OptionName VERSION{'\0', "version", Value::none, nullptr};

// getopt_long's code for an option without a short name: above every char.
constexpr int LONG_ONLY_CODE = 0x100;

// getopt_long's code for an operand in "in order" mode.
constexpr int OPERAND_CODE = 1;

constexpr int getoptArgument(Value value) {
    return value == Value::none ? no_argument : value == Value::required ? required_argument : optional_argument;
}

bool hasName(const OptionName& name) { return name.shortName != '\0' || name.longName != nullptr; }

// The table as getopt_long reads it. The short options begin with "-" (operands are
// returned in order, never moved behind the options) and ":" (a missing value is told
// apart, and getopt prints nothing).
struct GetoptTable {
    std::vector<OptionName> names;
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
};

int codeOf(const OptionName& name, std::size_t index) {
    return name.shortName != '\0' ? static_cast<unsigned char>(name.shortName) : LONG_ONLY_CODE + static_cast<int>(index);
}

GetoptTable getoptTable(std::span<const OptionName> programNames) {
    GetoptTable table;
    table.names.assign(programNames.begin(), programNames.end());
    table.names.push_back(HELP);
    table.names.push_back(VERSION);
    for (std::size_t i = 0; i < table.names.size(); ++i) {
        const OptionName& name = table.names[i];
        if (name.shortName != '\0') {
            table.shortOptions += name.shortName;
            if (name.value != Value::none) table.shortOptions += name.value == Value::required ? ":" : "::";
        }
        if (name.longName != nullptr) table.longOptions.push_back({name.longName, getoptArgument(name.value), nullptr, codeOf(name, i)});
    }
    table.longOptions.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The row of a code getopt_long returned; names.size() when none.
std::size_t indexOfCode(const std::vector<OptionName>& names, int code) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (hasName(names[i]) && codeOf(names[i], i) == code) return i;
    }
    return names.size();
}

// "--area" or "-j", as the user wrote the option (a long one by its full name).
std::string spelled(const OptionName& name, bool writtenLong) {
    if (writtenLong || name.shortName == '\0') return std::string("--") + name.longName;
    return std::string("-") + name.shortName;
}

// The long options that begin as the user's word does, when it is not one of them.
std::vector<std::string> candidates(const std::vector<OptionName>& names, std::string_view word) {
    std::vector<std::string> found;
    for (const OptionName& name : names) {
        if (name.longName == nullptr || word.empty()) continue;
        const std::string_view longName = name.longName;
        if (longName == word) return {};
        if (longName.starts_with(word)) found.push_back(std::string("--").append(longName));
    }
    return found;
}

std::string ambiguity(std::string_view argument, const std::vector<std::string>& found) {
    std::string text = quotedProblem("option ", argument, " is ambiguous:");
    for (std::size_t i = 0; i < found.size(); ++i) text.append(i == 0 ? " " : i + 1 == found.size() ? " or " : ", ").append(found[i]);
    return text;
}

// What getopt_long's '?' or ':' means, in our words. optionCode is its optopt: the
// option whose value is missing, an unknown letter, 0 for an unknown or ambiguous long
// name, or a flag's code when a long flag was given a value. argument is the argument
// getopt_long last took, for a long option the whole of it.
std::string getoptProblem(const std::vector<OptionName>& names, int code, int optionCode, std::string_view argument) {
    const std::size_t index = indexOfCode(names, optionCode);
    if (code == ':' && index < names.size()) {
        const std::string option = spelled(names[index], argument.starts_with("--"));
        return quotedProblem("option ", option, std::string(" needs ") + names[index].valueName);
    }
    if (optionCode != 0 && index == names.size()) {
        return quotedProblem("unknown option ", std::string("-") + static_cast<char>(optionCode), "");
    }
    const std::string_view written = argument.substr(0, argument.find('='));
    const std::vector<std::string> found = candidates(names, written.substr(std::min<std::size_t>(2, written.size())));
    if (optionCode == 0 && found.size() > 1) return ambiguity(written, found);
    // An unknown name, or a value given to an option that takes none.
    return quotedProblem("unknown option ", argument, "");
}

}  // namespace

CommandLine walkCommandLine(std::span<const OptionName> programNames, int argc, char** argv, const TakeOption& takeOption) {
    const GetoptTable table = getoptTable(programNames);
    const std::size_t helpIndex = programNames.size();
    CommandLine line;
    // getopt_long keeps its place in globals: one walk at a time, each from the start.
    opterr = 0;
    optind = 0;
    while (line.error.empty()) {
        const int code = getopt_long(argc, argv, table.shortOptions.c_str(), table.longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == OPERAND_CODE) {
            line.operands.push_back(optarg);
        } else if (code == '?' || code == ':') {
            const bool read = optind > 0 && optind <= argc;
            line.error = getoptProblem(table.names, code, optopt, read ? argv[optind - 1] : "");
        } else if (const std::size_t index = indexOfCode(table.names, code); index == helpIndex) {
            line.help = true;
        } else if (index == helpIndex + 1) {
            line.version = true;
        } else {
            line.error = takeOption(index, optarg);
        }
    }
    if (line.error.empty()) {
        for (int i = optind; i < argc; ++i) line.operands.push_back(argv[i]);
    }
    return line;
}

namespace {

// The column where an option's text begins, as every program's help has always had it.
constexpr int TEXT_COLUMN = 20;

void printHelpRow(std::FILE* out, const OptionHelp& row) {
    if (row.shown == nullptr) {
        std::fprintf(out, "%s\n", row.text);
        return;
    }
    std::string_view text = row.text;
    const int shownWidth = static_cast<int>(std::strlen(row.shown)) + 2;
    if (shownWidth >= TEXT_COLUMN) {
        std::fprintf(out, "  %s\n%*s", row.shown, TEXT_COLUMN, "");
    } else {
        std::fprintf(out, "  %-*s", TEXT_COLUMN - 2, row.shown);
    }
    for (;;) {
        const std::size_t end = text.find('\n');
        const std::string_view lineText = text.substr(0, end);
        std::fprintf(out, "%.*s\n", static_cast<int>(lineText.size()), lineText.data());
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
        std::fprintf(out, "%*s", TEXT_COLUMN, "");
    }
}

}  // namespace

void printOptionHelp(std::FILE* out, std::span<const OptionHelp> rows, const char* endOfOptions) {
    for (const OptionHelp& row : rows) printHelpRow(out, row);
    const std::string endRow = std::string("end of options; ") + endOfOptions;
    const OptionHelp common[] = {
        {"-h, --help", "show this text"},
        {"--version", "show the version"},
        {"--", endRow.c_str()},
    };
    for (const OptionHelp& row : common) printHelpRow(out, row);
}

std::optional<int> answerBeforeWork(const char* program, const std::string& error, bool help, bool version,
                                    PrintHelp printHelp) {
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s (try '%s --help')\n", program, error.c_str(), program);
        return EXIT_USAGE;
    }
    if (help) {
        printHelp(stdout);
        return 0;
    }
    if (version) {
        std::printf("%s (Quorvalen) %s\n", program, QUORVALEN_VERSION);
        return 0;
    }
    return std::nullopt;
}

std::string quoted(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
        } else if (c == '\n' || c == '\t' || c == '\r') {
            out.append(c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r");
        } else {
            out.append("\\x").append(1, HEX[byte >> 4]).append(1, HEX[byte & 0xF]);
        }
    }
    return out + "'";
}

std::string quotedProblem(std::string_view before, std::string_view text, std::string_view after) {
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) about "'" + ... chains.
    std::string problem;
    problem.append(before).append(quoted(text)).append(after);
    return problem;
}

}  // namespace cli
