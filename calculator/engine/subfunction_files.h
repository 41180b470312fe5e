// The subfunction files: where subfunctions are stored, which names may
// stand for one, and the lookup and read of a file. Running what a file holds
// is subfunction.h's.
//
// A subfunction lives in "\Program Files\Numora\" as name + ".txt", the name
// carrying its parameter list (area(r).txt, dist(x,y).txt). Its content is
// "/*" comment "*/" CR LF and the program text, in UTF-16LE without a
// byte-order mark.
#pragma once
#include <string>
#include <string_view>

// The handheld folder of the subfunction files, with its trailing separator.
inline constexpr const char16_t* kSubFunctionFolder = u"\\Program Files\\Numora\\";

// A name that can stand for a file of the subfunction folder: not empty, no
// path separator, no "..", no wildcard. Anything else is refused as a file
// that cannot be opened.
bool IsValidSubFunctionName(std::u16string_view name);

// Reads a subfunction file (a handheld path) whole: its UTF-16LE text up to
// the first NUL unit. Files above 1 MB are refused like unreadable ones.
bool ReadSubFunctionFile(const std::u16string& path, std::u16string* text);

// Finds the first file of the subfunction folder whose name is `name`, "(",
// anything, ".txt" (case-insensitively) and reads it whole: its UTF-16 text
// up to the first NUL. False when there is none or it cannot be read.
bool LoadSubFunctionFile(std::u16string_view name, std::u16string* fileName, std::u16string* text);
