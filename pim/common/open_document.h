// A file the desktop hands Addrix or Agendo (a .vcf opened from the file
// manager, a .ics or .vcs): its items are imported as the Tool menu's Import
// does, and the import's report is shown in a box, before the program shows
// its list (or brings the one already running forward, which follows the
// store). The import itself is the store's (pimfiles::ImportFile).
#pragma once
#include <string>

#include "platform/stores/pim_files.h"

namespace pim {

// True when the command line is one file of `kind` (not one of the program's
// own commands, which begin with "--" or name a verb): then it was imported
// and its report shown, under the caption `program`.
bool ImportOpenedDocument(const std::u16string& commandLine, pimfiles::FileKind kind, const char16_t* program);

}  // namespace pim
