// The helpers every suite shares.
#include "tests/support/test_support.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

// Every message recorded since the last clear. The callback has no context argument, so the store
// lives at file scope, shared by whichever recorder is alive.
std::vector<RecordedMessage> recorded;
// The record whose dataValid is sampled at each message. When null, -1 is stored instead.
const AnalysisState* watchedState = nullptr;

// Copies text and caption at the moment of the call. It samples dataValid then too, so a test can
// see the state the message was shown in.
void recordMessage(MessageOwner owner, const char* text, const char* caption, MessageIcon icon) {
    recorded.push_back({owner, text,
                        caption ? std::optional<std::string>(caption) : std::nullopt, icon,
                        watchedState ? watchedState->dataValid : -1});
}

// One field of AnalysisState: its name for the failure message, and its byte offset and size.
struct FieldSpan {
    const char* name;
    std::size_t offset;
    std::size_t size;
};

// The # operator turns the field's name into the reported string. Because sizeof covers a whole
// array field, array fields are compared entire.
#define QUORVALEN_FIELD(field) \
    FieldSpan { #field, offsetof(AnalysisState, field), sizeof(AnalysisState::field) }

const FieldSpan RESULT_FIELDS[] = {
    QUORVALEN_FIELD(meanDiameter),       QUORVALEN_FIELD(sdDiameter),
    QUORVALEN_FIELD(seDiameter),         QUORVALEN_FIELD(meanFourthDiameter),
    QUORVALEN_FIELD(sdFourthDiameter),   QUORVALEN_FIELD(seFourthDiameter),
    QUORVALEN_FIELD(meanCircle),         QUORVALEN_FIELD(sdCircle),
    QUORVALEN_FIELD(meanMajor),          QUORVALEN_FIELD(sdMajor),
    QUORVALEN_FIELD(meanMinor),          QUORVALEN_FIELD(sdMinor),
    QUORVALEN_FIELD(meanEccentricity),   QUORVALEN_FIELD(sdEccentricity),
    QUORVALEN_FIELD(meanRadial),         QUORVALEN_FIELD(sdRadial),
    QUORVALEN_FIELD(meanTangential),     QUORVALEN_FIELD(sdTangential),
    QUORVALEN_FIELD(meanRadialTangential), QUORVALEN_FIELD(sdRadialTangential),
    QUORVALEN_FIELD(meanLong),           QUORVALEN_FIELD(sdLong),
    QUORVALEN_FIELD(meanShort),          QUORVALEN_FIELD(sdShort),
    QUORVALEN_FIELD(meanLongShort),      QUORVALEN_FIELD(sdLongShort),
};

// Compared entire, and only by expectAccumulationUnchanged.
const FieldSpan ACCUMULATED_ARRAYS[] = {
    QUORVALEN_FIELD(fileCircularized), QUORVALEN_FIELD(saveClipList),
};

const FieldSpan ACCUMULATED_FIELDS[] = {
    QUORVALEN_FIELD(fileElements),   QUORVALEN_FIELD(filesRead),      QUORVALEN_FIELD(totalElements),
    QUORVALEN_FIELD(totalCircles),   QUORVALEN_FIELD(totalEllipses),
    QUORVALEN_FIELD(totalRects),     QUORVALEN_FIELD(sumD),
    QUORVALEN_FIELD(sumD2),          QUORVALEN_FIELD(sumD4),
    QUORVALEN_FIELD(sumCircle),      QUORVALEN_FIELD(sumCircle2),
    QUORVALEN_FIELD(sumMajor),       QUORVALEN_FIELD(sumMajor2),
    QUORVALEN_FIELD(sumMinor),       QUORVALEN_FIELD(sumMinor2),
    QUORVALEN_FIELD(sumEcc),         QUORVALEN_FIELD(sumEcc2),
    QUORVALEN_FIELD(sumRadial),      QUORVALEN_FIELD(sumRadial2),
    QUORVALEN_FIELD(sumTangential),  QUORVALEN_FIELD(sumTangential2),
    QUORVALEN_FIELD(sumRadTang),     QUORVALEN_FIELD(sumRadTang2),
    QUORVALEN_FIELD(sumLong),        QUORVALEN_FIELD(sumLong2),
    QUORVALEN_FIELD(sumShort),       QUORVALEN_FIELD(sumShort2),
    QUORVALEN_FIELD(sumLongShort),   QUORVALEN_FIELD(sumLongShort2),
    QUORVALEN_FIELD(narrowestDiameter), QUORVALEN_FIELD(widestDiameter),
};

#undef QUORVALEN_FIELD

// Compares each span with memcmp. Every differing field is reported by name, and checking
// continues after a failure. Byte comparison makes a NaN equal to the same NaN, but -0 unequal to
// +0.
template <std::size_t N>
void expectSameBytes(const FieldSpan (&fields)[N], const AnalysisState& expected,
                     const AnalysisState& actual) {
    const auto* e = reinterpret_cast<const unsigned char*>(&expected);
    const auto* a = reinterpret_cast<const unsigned char*>(&actual);
    for (const FieldSpan& field : fields) {
        EXPECT_EQ(0, std::memcmp(e + field.offset, a + field.offset, field.size))
            << field.name << " changed";
    }
}

}  // namespace

// Clears earlier records before installing the hook. Because the store is shared, a second live
// recorder would reset the first.
MessageRecorder::MessageRecorder(const AnalysisState* watched) {
    recorded.clear();
    watchedState = watched;
    setShowMessage(recordMessage);
}

// Uninstalls the hook before clearing, so no message can be recorded after the store is emptied.
MessageRecorder::~MessageRecorder() {
    setShowMessage(nullptr);
    watchedState = nullptr;
    recorded.clear();
}

const std::vector<RecordedMessage>& MessageRecorder::messages() const { return recorded; }
void MessageRecorder::clear() { recorded.clear(); }

// mkdtemp replaces the XXXXXX in the string's own buffer and creates the folder. ADD_FAILURE does
// not stop the test.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvalen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary folder";
    path_ = pattern;
}

// The error_code overload keeps the destructor from throwing when removal fails.
TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Creates any folders named inside name first, then writes the bytes unchanged.
std::string TempFolder::write(const std::string& name, const std::string& text) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return file.string();
}

// The record is zeroed first, then reset as the main window does.
std::unique_ptr<AnalysisState> makeFreshState() {
    auto state = std::make_unique<AnalysisState>();  // value-initialized: all zero
    resetAnalysis(*state);
    return state;
}

// A failed ASSERT_TRUE here returns only from loadFile, not from the calling test, which goes on
// running.
void loadFile(AnalysisState& state, const std::string& path, MessageOwner owner) {
    ASSERT_TRUE(setDataFilePath(state, path.c_str())) << path;
    loadDataFile(state, owner);
}

std::string examplePath(const char* name) {
    return std::string(QUORVALEN_SOURCE_DIR) + "/examples/" + name;
}

// Unlike the next two functions, this one also compares the arrays whole.
void expectAccumulationUnchanged(const AnalysisState& before, const AnalysisState& after) {
    expectSameBytes(ACCUMULATED_ARRAYS, before, after);
    expectSameBytes(ACCUMULATED_FIELDS, before, after);
    expectSameBytes(RESULT_FIELDS, before, after);
}

void expectSameTotalsSumsAndResults(const AnalysisState& expected, const AnalysisState& actual) {
    expectSameBytes(ACCUMULATED_FIELDS, expected, actual);
    expectSameBytes(RESULT_FIELDS, expected, actual);
}

void expectSameResults(const AnalysisState& expected, const AnalysisState& actual) {
    expectSameBytes(RESULT_FIELDS, expected, actual);
}

// One digit before the point and seven after give eight significant digits. Forty bytes hold any
// double in this form.
std::string eightDigits(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.7e", value);
    return text;
}
