// The styles part of an .xlsx workbook: number formats, fonts, fills,
// borders and the cell formats (cellXfs) that combine them, read into the
// workbook's format, font and style tables. Named cell styles and
// differential formats have no place in the workbook and are not read.
#pragma once
#include <string>

#include "fileio/xlsx/theme.h"

struct FormatMap;
struct WorkbookDoc;

namespace xlsx {

class Package;

// Reads the styles part (none when part is empty or missing) into doc,
// mapping the file's number format ids through formats; a workbook left
// without a font or a style gets the default one. Errors are recorded.
void ReadStyles(WorkbookDoc& doc, Package& package, const std::string& part, FormatMap& formats,
                const ThemeColors& theme);

}  // namespace xlsx
