// The subfunction files as the calculator keeps them: listing, reading and
// writing "\Program Files\Numora\" + name + ".txt".
#pragma once
#include <string>
#include <vector>

// One listed subfunction: the name shown (the file name up to its first
// '.') and the file name it came from.
struct SubFunctionEntry {
    std::u16string name;
    std::u16string fileName;
};

// The files of the subfunction folder matching "*.txt" that are files (any
// of the usual attributes), in the order the folder gives them.
std::vector<SubFunctionEntry> ListSubFunctions();
// A name Make and Save accept: the engine's rule for a file of the folder
// (no separators, ':', wildcards, "..", empty name) and no control
// characters or < > | ".
bool IsSavableSubFunctionName(const std::u16string& name);
// Writes "/*" comment "*/" CR LF and the program as UTF-16LE, through a
// temporary file renamed into place. False when the name is refused or the
// file cannot be written (nothing is written then).
bool WriteSubFunction(const std::u16string& name, const std::u16string& comment, const std::u16string& program);
// The text of a listed file, read bounded and cut at the first NUL.
bool ReadSubFunction(const std::u16string& fileName, std::u16string* text);
bool DeleteSubFunction(const std::u16string& fileName);
