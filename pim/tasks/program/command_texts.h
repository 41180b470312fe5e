// The texts of Agendo's file commands' dialogs and messages, in the device's
// interface language (the string table of res/agendo.rc).
#pragma once
#include "platform/base/types.h"

namespace agendo {

enum class FileText { ImportTitle, ExportTitle, Filter, Written, WriteFailed };
// The text, valid as long as the program; the filter holds its parts each
// ended by a zero.
const char16_t* TextOf(FileText text);

}  // namespace agendo
