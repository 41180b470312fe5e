// Colours of an .xlsx workbook: the theme part's colour scheme, and a
// <color> element (indexed, RGB or theme, with a tint) as the nearest entry
// of the workbook's palette, the only colours our styles hold.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct WorkbookDoc;

namespace xlsx {

class Package;

// The theme colours in the order styles name them (lt1, dk1, lt2, dk2, six
// accents, hyperlink, followed hyperlink): Excel's default theme's, until
// the workbook's theme part gives its own.
using ThemeColors = std::array<uint32_t, 12>;
constexpr ThemeColors kDefaultTheme = {0xFFFFFF, 0x000000, 0xEEECE1, 0x1F497D, 0x4F81BD, 0xC0504D,
                                       0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};

// A <color> element as a palette index; `automatic` when it says none.
int ColorIndex(const WorkbookDoc& doc, const ThemeColors& theme, const char** attrs, int automatic);

// Reads the colour scheme of the theme part into colors. False, with the
// error recorded, when the part is damaged.
bool ReadTheme(Package& package, const std::string& part, ThemeColors& colors);

}  // namespace xlsx
