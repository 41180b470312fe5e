// Copies between the object store and a backup volume: the database
// operations behind Vaultra's two buttons, with the messages they show.
//
// Each copy in a volume is sealed with the digest of its records (the
// volume's hidden database "\Vaultra seal", volume_copy.cpp lays it out), so a
// restore refuses a copy in which a byte changed; a volume written before
// copies were sealed restores as it reads.
//
// A volume is mounted only inside one operation; the program-wide
// identifier of the mounted volume is all zero while none is (which is also
// the object store's identifier, so every step checks that a mount gave a
// volume before it uses the identifier).
#pragma once
#include <string>
#include <vector>

#include "platform/stores/dbapi.h"

namespace vaultra {

// String `id` of Vaultra's resources in the device's interface language.
std::u16string Text(UINT id);

// The database type of every copy in a volume.
constexpr DWORD kBackupType = 9030;
// The volume's file name in the root folder of a card.
constexpr char16_t kVolumeName[] = u"BackupStorage.qvs";

struct DatabaseEntry {
    std::u16string name;
    DWORD records = 0;
};

// "\" + the card's folder name + "\BackupStorage.qvs".
std::u16string BackupPath(const std::u16string& card);

// The object store's databases in its order, those named with a leading "\"
// left out.
std::vector<DatabaseEntry> StoreDatabases();

// The copies in the volume at `path` in its order (the seal left out); false when the file
// cannot be mounted (an existing file only) or its databases cannot be
// listed. A missing file is said nothing of; one that is there but cannot
// be read is said to be damaged.
bool VolumeDatabases(const std::u16string& path, std::vector<DatabaseEntry>* out);

// Copies the object-store database `source` into the volume at `path` as
// `target` (replacing a copy there), creating the volume when it is missing
// or is not one, and seals it. Every live record is read before the volume
// is touched: one that cannot be read fails the backup and keeps the previous
// copy. True on success; a failure has shown its message, if it has one.
bool BackupDatabase(const std::u16string& source, const std::u16string& path, const std::u16string& target);

// Replaces the records of the object-store database `name` with those of
// its copy `source` in the volume at `path`, creating the database (as the
// copy describes it) when the object store lacks it. The whole copy is read,
// and checked against its seal, before the live database is touched, and the creation, the emptying and
// the copy are one batch of the object store, so a restore that fails, from
// a damaged backup too, leaves the live database as it was.
bool RestoreDatabase(const std::u16string& name, const std::u16string& path, const std::u16string& source);

// Unmounts the volume still mounted, if any.
void UnmountVolume();

}  // namespace vaultra
