// The one option parser and help printer, in-process, on a small table that has every kind
// of option: a flag, a required value (long and short) and an optional value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

// Records each handler call, so a case can check which options were applied, in what order and
// with what value.
struct Request {
    std::vector<std::string> taken;  // "name=value" in the order applied
};

// One handler per option name. The name is a char array passed as a template argument, so each
// instantiation is a separate function that the table can point to.
template <const char* name>
std::string take(Request& request, const char* value) {
    // A missing value is recorded as "(none)", so a flag or an optional value that was not given
    // stays distinguishable from an empty value such as "--area=".
    request.taken.push_back(std::string(name) + "=" + (value != nullptr ? value : "(none)"));
    // The value "bad" makes the handler report a problem, which lets a case check that parsing
    // stops at the first handler error.
    return value != nullptr && std::string(value) == "bad" ? cli::quotedProblem("", value, " is bad") : std::string();
}

// Arrays with static storage, so each can serve as a template argument to take.
constexpr char FORCE[] = "force";
constexpr char AREA[] = "area";
constexpr char JOBS[] = "jobs";
constexpr char CLASSES[] = "classes";
constexpr char PER_FILE[] = "per-file";
constexpr char PER_CONDUIT[] = "per-conduit";

using cli::Value;

// Each entry holds the short letter ('\0' for none), the long name, the value kind and the value's
// name used in "needs" errors, then the handler, then the help form and text. The entry with no
// option and a null handler only prints a heading. per-file and per-conduit share the beginning
// "--per" so that ambiguity is tested. per-file's help form is too wide for the first column, so
// wrapping is tested.
constexpr cli::Option<Request> OPTIONS[] = {
    {{'\0', "force", Value::none, nullptr}, take<FORCE>, {"--force", "replace"}},
    {{}, nullptr, {nullptr, "\nA heading:"}},
    {{'\0', "area", Value::required, "AREA"}, take<AREA>, {"--area AREA", "the area,\nin two lines"}},
    {{'j', "jobs", Value::required, "N"}, take<JOBS>, {"-j N, --jobs N", "threads"}},
    {{'\0', "classes", Value::optional, nullptr}, take<CLASSES>, {"--classes[=WIDTH]", "classes"}},
    {{'\0', "per-file", Value::none, nullptr}, take<PER_FILE>, {"--per-file-and-more", "a long shown form"}},
    {{'\0', "per-conduit", Value::none, nullptr}, take<PER_CONDUIT>, {"--per-conduit", "rows"}},
};

// The parse result copied into plain strings and vectors, so cases compare them directly.
struct Parsed {
    std::vector<std::string> taken;
    std::vector<std::string> operands;
    bool help;
    bool version;
    std::string error;
};

// The program name is put in front as argv[0], and argv ends with a null pointer, as main receives
// them. argv points into the strings of arguments, which is taken by value and lives until the
// operands have been copied into strings before returning.
Parsed parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "program");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    Request request;
    const cli::CommandLine line = cli::parseCommandLine(OPTIONS, request, static_cast<int>(arguments.size()), argv.data());
    return {request.taken, {line.operands.begin(), line.operands.end()}, line.help, line.version, line.error};
}

// Taken together, the cases show the following. Unique beginnings of long names are accepted. A
// required value is taken glued to the option, after "=" or from the next argument, while an
// optional value only after "=". The first "--" ends the options and a later "--" is an operand,
// and so are "-" and "". Errors quote the argument with control bytes escaped.
TEST(Options, EveryConventionReadsAsOneTable) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> taken;
        std::vector<std::string> operands;
        std::string error;
    } cases[] = {
        {{"--area=1mm2", "a"}, {"area=1mm2"}, {"a"}, ""},
        {{"--area", "1mm2", "a"}, {"area=1mm2"}, {"a"}, ""},
        {{"--area", "--force"}, {"area=--force"}, {}, ""},  // a required value is the next argument, whatever it is
        {{"--area="}, {"area="}, {}, ""},
        {{"-j4", "-j", "5", "--jobs=6", "--jobs", "7"}, {"jobs=4", "jobs=5", "jobs=6", "jobs=7"}, {}, ""},
        {{"--classes", "20"}, {"classes=(none)"}, {"20"}, ""},  // an optional value only after "="
        {{"--classes=20"}, {"classes=20"}, {}, ""},
        {{"--ar=1", "--fo", "--per-c"}, {"area=1", "force=(none)", "per-conduit=(none)"}, {}, ""},
        {{"a", "--force", "b", "-", ""}, {"force=(none)"}, {"a", "b", "-", ""}, ""},  // options among the operands, in order
        {{"--", "--force", "-j"}, {}, {"--force", "-j"}, ""},
        {{"a", "--", "--", "b"}, {}, {"a", "--", "b"}, ""},
        {{"--bogus=1", "a"}, {}, {}, "unknown option '--bogus=1'"},
        {{"--force=yes"}, {}, {}, "unknown option '--force=yes'"},
        {{"--per"}, {}, {}, "option '--per' is ambiguous: --per-file or --per-conduit"},
        {{"--per=1"}, {}, {}, "option '--per' is ambiguous: --per-file or --per-conduit"},
        {{"-x"}, {}, {}, "unknown option '-x'"},
        {{"-jx", "-x"}, {"jobs=x"}, {}, "unknown option '-x'"},
        {{"--force", "-hx"}, {"force=(none)"}, {}, "unknown option '-x'"},
        {{"a", "--area"}, {}, {"a"}, "option '--area' needs AREA"},
        {{"--ar"}, {}, {}, "option '--area' needs AREA"},
        {{"-j"}, {}, {}, "option '-j' needs N"},
        {{"--jobs"}, {}, {}, "option '--jobs' needs N"},
        {{"--area", "bad", "--bogus"}, {"area=bad"}, {}, "'bad' is bad"},  // the first problem, and no further
        {{"--area", "a\nb\x01\x7F"}, {"area=a\nb\x01\x7F"}, {}, ""},
        {{"--a\nb"}, {}, {}, "unknown option '--a\\nb'"},
        {{"-\t"}, {}, {}, "unknown option '-\\t'"},
        {{"---force"}, {}, {}, "unknown option '---force'"},
        {{"--=1"}, {}, {}, "unknown option '--=1'"},
    };
    // SCOPED_TRACE labels any failure with the case's arguments, since one test runs every case.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.taken, c.taken);
        // Operands are compared only when parsing succeeded; after an error, these cases expect
        // nothing of them.
        if (c.error.empty()) {
            EXPECT_EQ(parsed.operands, c.operands);
        }
    }
}

// Every parser recognises --help and --version, including unique beginnings of them. "--help=1" is
// an error because help takes no value, and after "--" a "--help" is only an operand.
TEST(Options, HelpAndVersionBelongToEveryProgram) {
    const struct {
        std::vector<std::string> args;
        bool help;
        bool version;
        std::string error;
    } cases[] = {
        {{"-h"}, true, false, ""},
        {{"--help", "a"}, true, false, ""},
        {{"--he"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--vers"}, false, true, ""},
        {{"--help=1"}, false, false, "unknown option '--help=1'"},
        {{"--", "--help"}, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Parsed parsed = parse(c.args);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.version, c.version);
        EXPECT_EQ(parsed.error, c.error);
    }
    // Only what every program has: a beginning of --help or --version stands for it.
    std::vector<std::string> arguments = {"program", "--h", "file"};
    // Built by hand as parse does it: the pointers address the strings' own buffers, so the
    // operand can be compared by pointer with argv[2].
    std::vector<char*> argv = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
    // The overload without an option table knows only help and version, so "--h" cannot clash with
    // any other name beginning with h.
    const cli::CommandLine line = cli::parseCommandLine(3, argv.data());
    EXPECT_TRUE(line.help);
    EXPECT_EQ(line.operands, std::vector<const char*>{argv[2]});
}

// open_memstream (POSIX) collects the help in memory. text and size are final only once the stream
// is closed, and the buffer is then released with free.
TEST(Options, HelpListsTheTableInTwoColumns) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    cli::printOptionHelp(out, OPTIONS, "every later argument is a file");
    // The stream must be closed first; until then text and size may not yet hold the whole output.
    std::fclose(out);
    const std::string help(text, size);
    std::free(text);
    // Help forms are indented by 2 and padded so descriptions start at column 20.
    // "--classes[=WIDTH]" has 17 characters and still fits with one space, while the 19-character
    // "--per-file-and-more" moves its description to the next line. Lines after a newline in a
    // description get the same indent. help, version and "--" follow the table, and the given
    // sentence completes the "--" line.
    EXPECT_EQ(help,
              "  --force           replace\n"
              "\n"
              "A heading:\n"
              "  --area AREA       the area,\n"
              "                    in two lines\n"
              "  -j N, --jobs N    threads\n"
              "  --classes[=WIDTH] classes\n"
              "  --per-file-and-more\n"
              "                    a long shown form\n"
              "  --per-conduit     rows\n"
              "  -h, --help        show this text\n"
              "  --version         show the version\n"
              "  --                end of options; every later argument is a file\n");
}

}  // namespace
