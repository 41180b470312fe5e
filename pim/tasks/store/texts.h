// Agendo's texts in the device's interface language: res/agendo.rc holds the
// Russian texts and an English variant, and the resource lookup takes the
// interface language's.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace agendo {

// String `id` of Agendo's resources (empty when missing).
std::u16string Text(UINT id);
// `text` with each %1, %2 ... replaced by that argument.
std::u16string Fill(std::u16string_view text, std::initializer_list<std::u16string_view> args);

}  // namespace agendo
