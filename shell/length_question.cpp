// The questions a table without its unit and an image without its pixel size ask: a small
// dialog with the last answer of this run proposed, read as quorvalen-import reads its
// --unit and --pixel-size. One answer serves every file of the same Open that asks the
// same question, so a study of twenty tables is answered once.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "shell/converted_files.h"
#include "shell/open_selection.h"
#include "shell/resource.h"
#include "shell/shell.h"
#include "tables/length_unit.h"

namespace {

constexpr int ANSWER_CAPACITY = 128;

// One question: its dialog, the answer proposed before any is given, and how an answer
// is read into the facts (empty when read, else why not).
struct LengthQuestion {
    int dialog;
    const char* firstProposal;
    const char* unsaid;  // what the file does not say, after its name
    std::string (*read)(const char* answer, ConversionFacts& facts);
};

std::string readTableUnit(const char* answer, ConversionFacts& facts) {
    const LengthUnit* unit = findLengthUnit(answer);
    if (unit == nullptr) return unknownUnitProblem(answer, ": use um, nm, mm or m");
    facts.scaleFactor = unit->scaleFactor;
    return {};
}

std::string readPixelSize(const char* answer, ConversionFacts& facts) {
    PixelLength size;
    std::string problem = readPixelLength(answer, size);
    if (problem.empty()) facts.pixelMicrometres = size.micrometres;
    return problem;
}

constexpr LengthQuestion QUESTIONS[] = {
    {IDD_TABLE_UNIT, "um", "does not say the unit of its lengths.", readTableUnit},
    {IDD_PIXEL_SIZE, "1 um", "does not say the size of its pixels.", readPixelSize},
};

// What one question has been told: the last answer of this run, and within the current
// Open whether it was answered (the facts it gave) or declined.
struct Answered {
    std::string lastAnswer;
    bool inThisOpen = false;
    bool declined = false;
    ConversionFacts facts;
};

Answered answered[std::size(QUESTIONS)];

// The dialog being asked: it is modal, so there is one at a time.
struct Asking {
    const LengthQuestion* question;
    const char* path;
    Answered* answered;
};
Asking* asking = nullptr;

const char* fileNameOf(const char* path) {
    const char* slash = std::strrchr(path, FOLDER_SEPARATOR);
    return slash != nullptr ? slash + 1 : path;
}

void showQuestion(HWND dialog) {
    char text[DATA_FILE_PATH_CAPACITY + 64];
    std::snprintf(text, sizeof text, "%s %s", fileNameOf(asking->path), asking->question->unsaid);
    SetDlgItemTextA(dialog, IDC_QUESTION_FILE, text);
    const std::string& last = asking->answered->lastAnswer;
    SetDlgItemTextA(dialog, IDC_ANSWER, last.empty() ? asking->question->firstProposal : last.c_str());
}

// OK: an answer that reads ends the dialog; one that does not says why under the field and
// gives the field back to the person.
void takeAnswer(HWND dialog) {
    char answer[ANSWER_CAPACITY];
    GetDlgItemTextA(dialog, IDC_ANSWER, answer, sizeof answer);
    ConversionFacts facts = asking->answered->facts;
    std::string problem = asking->question->read(answer, facts);
    if (!problem.empty()) {
        problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
        SetDlgItemTextA(dialog, IDC_ANSWER_PROBLEM, (problem + ".").c_str());
        // The field takes the focus with its text selected: typing replaces the answer.
        SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_ANSWER)), TRUE);
        return;
    }
    std::string_view given(answer);
    given.remove_prefix(std::min(given.find_first_not_of(" \t"), given.size()));
    given.remove_suffix(given.size() - std::min(given.find_last_not_of(" \t") + 1, given.size()));
    asking->answered->lastAnswer = given;  // proposed as the person would write it again
    asking->answered->facts = facts;
    EndDialog(dialog, IDOK);
}

// IDOK comes from the OK button and Enter, IDCANCEL from Cancel, Esc and the close box.
// WM_INITDIALOG returns TRUE: the system puts the focus on the field, its text selected,
// so typing replaces the proposal.
INT_PTR CALLBACK lengthQuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        showQuestion(dialog);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: takeAnswer(dialog); return TRUE;
    case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void beginOpenAnswers() {
    for (Answered& a : answered) {
        a.inThisOpen = false;
        a.declined = false;
    }
}

bool askConversionFacts(MessageOwner owner, const char* path, UnknownFact what, ConversionFacts& facts) {
    const auto index = static_cast<std::size_t>(what);
    Answered& a = answered[index];
    if (!a.inThisOpen) {
        Asking now{&QUESTIONS[index], path, &a};
        asking = &now;
        const INT_PTR result = DialogBoxParamA(appInstance, MAKEINTRESOURCEA(QUESTIONS[index].dialog),
                                               static_cast<HWND>(owner), lengthQuestionProc, 0);
        asking = nullptr;
        a.inThisOpen = true;
        a.declined = result != IDOK;
        // A dialog that could not be shown was never answered: the person is told why the
        // file stays out.
        if (result != IDOK && result != IDCANCEL) {
            const std::string text = std::string(path) + " cannot be loaded: the question of what it does not say could not be shown.";
            MessageBoxA(static_cast<HWND>(owner), text.c_str(), nullptr, MB_OK | MB_ICONERROR);
        }
    }
    if (a.declined) return false;
    // Only the fact this question asks is taken: the other stays as the caller had it.
    if (what == UnknownFact::tableUnit) facts.scaleFactor = a.facts.scaleFactor;
    else facts.pixelMicrometres = a.facts.pixelMicrometres;
    return true;
}
