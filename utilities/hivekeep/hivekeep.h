// hivekeep: saves the whole registry to the flash disk and restores it from
// there at the next soft reset. One plain dialog with two buttons.
#pragma once
#include <string>

#include "platform/base/types.h"

namespace hivekeep {

// The backup, and the working copy a restore reads (the backup itself is
// never handed to the restore).
constexpr char16_t kBackupPath[] = u"\\Flash Disk\\venreg.reg";
constexpr char16_t kWorkingCopyPath[] = u"\\Flash Disk\\venregcopy.reg";
constexpr char16_t kDialogTitle[] = u"Registry Backup & Restore";

// The program: brings a running hivekeep forward, or runs the dialog.
int HivekeepMain(const std::u16string& commandLine);

}  // namespace hivekeep
