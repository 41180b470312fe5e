// Fitting a text into a pixel width: cut at the longest prefix that fits with
// "..." after it.
#pragma once
#include <string>
#include <string_view>

#include "platform/gdi/gdi.h"

namespace agendo {

// Texts longer than this are cut to it before they are measured.
constexpr size_t kEllipsizeMaxChars = 259;

// The text when its width plus `extra` fits `width`; else its longest prefix
// (at least one character, at most kEllipsizeMaxChars - 1) whose width plus
// that of "..." plus `extra` fits, with "..." appended.
std::u16string EllipsizeText(HDC dc, std::u16string_view text, int width, int extra);

}  // namespace agendo
