// What the Open command and a drop load besides measurement data files: the files
// scientists have at hand, converted in memory into the text of data files and loaded as
// data files are, with the same messages. One converter per kind, chosen by extension.
// Platform-free, so that the conversion and its messages can be tested without a desktop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/analysis_state.h"
#include "core/file_refusal.h"
#include "core/message.h"

// What the file itself does not say, asked of the person.
struct ConversionFacts {
    std::string scaleFactor = "0.000001";  // metres per unit of a table's lengths, as a data file writes it
    double pixelMicrometres = 0.0;         // an image's pixel size when the image does not state it; 0: not known
};

// The two things a file can leave unsaid.
enum class UnknownFact { tableUnit, pixelSize };

// A converted file: the text of one data file for every MAX_SHAPES_PER_KIND shapes, or why
// and at which line of the source it was refused (kind none when converted), in the words
// a refused data file gets.
struct ConvertedFile {
    std::vector<std::string> dataTexts;
    FileRefusal refusal{};
    std::string problem;  // a file that is no data to refuse by line: why it cannot be loaded
    std::string reason;   // a refused table: why, in the importer's words, under its line
    bool pixelSizeUnknown = false;  // an image that does not state its pixel size, none given in the facts
};

using Converter = ConvertedFile (*)(std::string_view content, std::string_view setName,
                                    const ConversionFacts& facts);

struct ConvertedKind {
    const char* name;              // for the person: "ImageJ Results table"
    const char* extensions[4];     // lower case, with the dot; null ends the list
    Converter convert;
    bool asksUnit;                 // its lengths carry no unit of their own
};

// The kind a path's extension (case ignored) names; null for a data file.
const ConvertedKind* convertedKindOf(std::string_view path);

// An ImageJ Results table (Analyze Particles with "Fit ellipse"): each particle's Major and
// Minor axis becomes an ellipse, in table order, as quorvalen-import writes them.
ConvertedFile convertResultsTable(std::string_view table, std::string_view setName, const ConversionFacts& facts);

// A segmented micrograph (PNG or TIFF, lumina bright on dark wall): each lumen not cut by
// the border becomes the circle of the same conductance, as quorvalen-measure writes them.
// The pixel size the file states wins; without one, the facts' (else pixelSizeUnknown).
ConvertedFile convertSegmentedImage(std::string_view image, std::string_view setName, const ConversionFacts& facts);

// Asks the person what the file does not say, into facts; false when they decline to load it.
using AskConversionFacts = bool (*)(MessageOwner owner, const char* path, UnknownFact what, ConversionFacts& facts);

// Called with the record just after each data file's text has loaded into it.
using PartLoaded = void (*)(const AnalysisState& state);

// Reads the file at path, asks what it does not say (a table's unit before converting, an
// image's pixel size when the image turns out not to state it), converts it as its kind
// says and loads each data file's text in turn into state, as loadDataFile loads a file,
// telling loaded of each that loads: a file that cannot be read shows "Cannot find file
// %s" (before any question), one the converter refuses "Data file %s, line %i", both
// naming path. The path fits dataFilePath.
void loadConvertedFile(AnalysisState& state, MessageOwner owner, const char* path, const ConvertedKind& kind,
                       AskConversionFacts ask, PartLoaded loaded);
