// Numora's texts in the device's interface language. Names that are stored
// (data file sections, settings) and the engines' messages are written in
// English where they arise; what a person reads goes through here, so the
// string tables of numora.rc decide the language in one place. Does not
// choose where a text is shown.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace numora_texts {

// The string `id` of Numora's resources, in the interface language's variant.
std::u16string Text(UINT id);
// The string `id` with its "%s" replaced by `value`.
std::u16string Filled(UINT id, std::u16string_view value);
// A key's usage hint ("sin(value)"), its operand named in the interface
// language.
std::u16string Hint(std::u16string_view hint);
// A message written in English by an engine, a mode or a dialog, as the
// interface language says it; a message the table lacks is shown as it is.
std::u16string Message(std::u16string_view english);

}  // namespace numora_texts
