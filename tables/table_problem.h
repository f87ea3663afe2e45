// Why a Results table gives no particles, in words for the person who saved it: what is
// wrong and what to do in ImageJ or a spreadsheet. One wording for the importer's line on
// standard error and for the window's box, so that both say the same.
#pragma once

#include <string>
#include <string_view>

#include "tables/results_table.h"

struct TableProblemWords {
    // Where the words belong: true after "PATH, line N: " (a row, or the header's
    // line), false after the file's name ("PATH is empty: ..."): then they begin with
    // a verb.
    bool atLine = false;
    std::string words;
    int particle = 0;  // a bad axis: the row's number among the particles, from 1
    // A bad axis that reading with skipInvalid would leave out: a program that has such
    // an option may say so.
    bool skippable = false;
};

// Empty words for a table that has particles.
TableProblemWords tableProblemWords(const ResultsTable& table);

// Text as it may be printed: a control byte (which would move the cursor, ring or cut the
// line) is written as \xNN.
std::string printable(std::string_view text);
