// Case-insensitive lookups of names in host folders, remembered between calls.
//
// Finding that no entry of a folder matches a name ignoring case takes a read
// of the whole folder; a program that creates many files in one folder (a
// queue of copies) would read it again for every file. The names of a folder
// once read are kept, and an inotify watch on it reports every entry added,
// removed or renamed since, by any process: the events of an operation are
// queued before its call returns, so a lookup that drains them first sees
// every change that happened before it. A folder is kept from its second
// read on; without inotify (no instance or watch to be had) every lookup
// reads the folder.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace device::folder_names {

enum class Match {
    kFound,    // *found holds the lowest spelling matching the name
    kMissing,  // no entry of the folder matches
    kUnread,   // the folder could not be read
};

// The entry of the folder `dir` matching `name` ignoring case, the lowest
// spelling when several do; the layer's own folder is left out when `atRoot`.
Match Find(const std::filesystem::path& dir, std::u16string_view name, bool atRoot, std::string* found);
// The same for the folder open as `dir` (a descriptor, O_PATH will do).
Match Find(int dir, std::u16string_view name, bool atRoot, std::string* found);

}  // namespace device::folder_names
