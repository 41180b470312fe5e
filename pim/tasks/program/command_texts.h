// The texts of Agendo's file and beaming commands in the device's interface
// language: the resource script holds their Russian texts, and the menu bar
// is given the English ones on a device of another language.
#pragma once
#include "platform/user/menu.h"

namespace agendo {

// Sets the text of every item of `menu` that is one of these commands.
void LocalizeFileCommands(HMENU menu);

// A text of these commands' dialogs and messages.
enum class FileText { ImportTitle, ExportTitle, Filter, Written, WriteFailed };
const char16_t* TextOf(FileText text);

}  // namespace agendo
