// The files a set of measurements is written to by the tools that make measurement files
// (quorvalen-import from a table, quorvalen-measure from an image): the set's name and
// folder checked, and a set larger than one file holds cut into parts named so that a
// shell's NAME-*.dat opens them in the set's order.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Why a name cannot stand on a data file's first line and in its file name, or empty.
std::string setNameProblem(std::string_view name);

// Why the files cannot be written into this folder, or empty.
std::string outputFolderProblem(const std::string& folder);

// NAME.dat for one file; NAME-01.dat, NAME-02.dat ... for several, every number as wide
// as the largest needs and at least two digits wide, so that the parts sort by name in
// the order of the set: a plain NAME-1 ... NAME-10 would sort as 1, 10, 2.
std::vector<std::filesystem::path> dataFilePartPaths(const std::string& folder, const std::string& name,
                                                     std::size_t parts);
