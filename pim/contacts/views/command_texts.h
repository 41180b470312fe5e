// The texts of the file and beaming commands in the device's interface
// language: the resource script holds their English texts, and a menu that
// carries them is given the Russian ones on a Russian device.
#pragma once
#include "platform/user/menu.h"

namespace addrix {

// Sets the text of every item of `menu` (and its popups) that is one of these
// commands to the interface language's.
void LocalizeCommandTexts(HMENU menu);

// A text of these commands' dialogs and messages, in the interface language.
// Importing is the import's progress line, which takes the contacts taken
// and the total.
enum class FileText { ImportTitle, ExportTitle, Filter, Written, WriteFailed, SendFailed, Importing };
const char16_t* TextOf(FileText text);

}  // namespace addrix
