// One exchange round between the device's PIM store and vdirs: folders of
// .vcf (contacts) and .ics (tasks and appointments) files, one item each,
// that a separate tool keeps in step with a CalDAV/CardDAV server.
//
// What was exchanged last is kept in the object store itself, in the hidden
// database kStateDatabase, one record a file:
//   1 LPWSTR  the collection's letter, ':' and the file's name
//   2 LPWSTR  the item's uid
//   3 BLOB    the item's record as last seen (a 64-bit hash of its image)
//   4 BLOB    the file as last seen: its mtime (ns), size and inode, then the
//             hash of its bytes (u64 each, little-endian)
//   5 BLOB    only while the round writes the file: the hash of the file it
//             replaces (u64; one zero byte when there was none), 3 and 4
//             then telling what is being written (4 with no stat yet)
// and a record per collection holding its folder (1 "dir:" + letter, 2 the
// absolute path). A round compares both sides against it:
//   - an item changed in the store (or new) is written to its file, through a
//     temporary file renamed into place;
//   - a file changed (or new) is read into its item (a new one when none);
//   - a deletion on one side deletes the other, unless the other changed,
//     which then wins (nothing is lost);
//   - both changed: the newer change wins (the item's save time against the
//     file's mtime) and the other is kept as a new item with a uid of its own.
// Store writes and the state records they imply are one batch of the object
// store. Files are written after the records of what they are to hold are
// kept (5 above), and their state after the files: a round killed between
// the two leaves the next one telling the device's own write (the file holds
// what was to be written) from one that did not land or was changed since.
// So a round killed at any point loses nothing and the next round duplicates
// nothing; a round with nothing changed writes nothing. The running programs
// follow the store through its change notices.
//
// Does not: talk to a server, or keep anything but the three PIM kinds.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vdir {

constexpr char16_t kStateDatabase[] = u"\\vdir exchange";

struct Folders {
    std::filesystem::path contacts;  // .vcf files; empty: contacts are not exchanged
    std::filesystem::path calendar;  // .ics files of tasks and appointments; empty: neither
    // A folder found empty that held more than one item is taken for a lost
    // folder, and the round refused, unless this allows it.
    bool allowEmpty = false;
};

struct Outcome {
    int filesWritten = 0, filesDeleted = 0;  // store -> folders
    int itemsTaken = 0, itemsDeleted = 0;    // folders -> store
    int conflicts = 0;                       // both sides changed: a copy kept
    std::vector<std::string> warnings;       // files left alone (unreadable), each with why
    std::string error;                       // the round failed: nothing of it was kept
};

// Runs one round on the current device (its object store); false with
// outcome->error when it failed.
bool Exchange(const Folders& folders, Outcome* outcome);

// The command line: pim-vdir --device DIR --contacts DIR --calendar DIR.
int Main(int argc, char** argv);

}  // namespace vdir
