// Checks of everything the program reads from outside, run on arbitrary bytes: by the
// libFuzzer targets (built with clang and the sanitizers) and by the replay of saved
// inputs in the normal test suite. Each check feeds the bytes to one reader and then
// verifies what must hold whatever the bytes were; it returns a description of the first
// broken rule, or an empty string when every rule held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The description of a broken rule; empty when all held.
using Finding = std::string;

struct AnalysisState;

// The first field a load must not change that differs between the two records, compared
// byte for byte (so NaN and -0 compare too), or null when none does: fileElements,
// fileCircularized, the totals, running sums, extremes, results and saveClipList.
const char* changedAccumulatedField(const AnalysisState& before, const AnalysisState& after);

// loadDataFile on the bytes as a data file. A first byte of 0 to 5 chooses the record the
// load starts from (fresh, after a good file, just below the SaveClip capacity, after a
// failed load, with non-finite sums, beyond the capacity) and is not part of the file;
// any other first byte begins the file itself, loaded into a fresh record.
Finding checkDataFileLoad(const uint8_t* data, std::size_t size);

// The settings file reader (four "%li" values) on the bytes as a settings file.
Finding checkSettingsRead(const uint8_t* data, std::size_t size);

// The settings path derived from a command line: two bytes give the capacity of the
// output buffer, the rest (up to a NUL) is the command line.
Finding checkSettingsPath(const uint8_t* data, std::size_t size);

// Save settings into the configuration folder that XDG_CONFIG_HOME and HOME name, in a
// scratch root: a byte of flags (program folder writable, each variable set, an old
// file), the placement, then the two values, each up to a NUL.
Finding checkSettingsHome(const uint8_t* data, std::size_t size);

// The results page and the SaveClip text of an analysis record and window metrics decoded
// from the bytes: any counts, any doubles (NaN, infinities, 1e308, subnormals, -0), any
// list values, metrics from 0 to 65535.
Finding checkResultsView(const uint8_t* data, std::size_t size);

// The Open dialog's multiple-selection buffer: two bytes give nFileOffset, one the room of
// a small output buffer, the rest (up to 2600 bytes) is the buffer the dialog filled.
Finding checkOpenSelection(const uint8_t* data, std::size_t size);

// The data file scanner's counts and values against a reference read (strtof): a byte of
// white-space padding mode, one of its length, one choosing counts or values, one the
// largest count, then the text.
Finding checkDataScanner(const uint8_t* data, std::size_t size);

// quorvalen-report's option values: a byte chooses --area, --classes=, --viscosity,
// --density, -j or --layout (or, from 0x80, the rest is any one argument), the rest up to a
// NUL is the value, written in every spelling the option takes.
Finding checkReportOptions(const uint8_t* data, std::size_t size);

// The Results table reader that quorvalen-import and the window share: a first byte of flags (bit 0: skip invalid
// rows), then the table. What it gives loads in the data file reader as the same
// ellipses, and CR LF line ends, a byte order mark or blank lines at the end change
// nothing it reads.
Finding checkImportTable(const uint8_t* data, std::size_t size);

// The command line built by a desktop's shell and split by the program: a byte gives the
// room of a small output buffer; the rest up to a NUL is an argument text that must split,
// build and split again to the same list; the pieces between NULs, a program path and
// arguments that must come back from the line built of them.
Finding checkCommandLine(const uint8_t* data, std::size_t size);

// The headless desktop running the program on the bytes as an action script (file
// answers confined to a scratch folder): the run ends with its exit line and the
// transcript holds no unescaped control byte.
Finding checkActionScript(const uint8_t* data, std::size_t size);

// A PNG or TIFF read as a mask or a label image and its lumina extracted and solved: the
// first byte chooses the reading (bit 0 labels, bit 1 an inverted mask), the rest is the
// file.
Finding checkSegmentedImage(const uint8_t* data, std::size_t size);

struct FuzzTarget {
    const char* name;  // also the folder of its seeds and saved findings
    Finding (*check)(const uint8_t* data, std::size_t size);
};

inline constexpr FuzzTarget FUZZ_TARGETS[] = {
    {"data_file", checkDataFileLoad},
    {"settings_file", checkSettingsRead},
    {"settings_path", checkSettingsPath},
    {"settings_home", checkSettingsHome},
    {"results_view", checkResultsView},
    {"open_selection", checkOpenSelection},
    {"data_scanner", checkDataScanner},
    {"report_options", checkReportOptions},
    {"import_table", checkImportTable},
    {"command_line", checkCommandLine},
    {"action_script", checkActionScript},
    {"segmented_image", checkSegmentedImage},
};

// Reads an input as a sequence of fields; past its end every byte reads as 0, so any
// input decodes to something.
struct InputBytes {
    const uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    uint8_t byte() { return at < size ? data[at++] : 0; }
    template <typename T>
    T raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = byte();
        T value;
        static_assert(sizeof bytes == sizeof value);
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
};
