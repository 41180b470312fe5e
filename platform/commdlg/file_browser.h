// What the Open and Save As dialogs know of the device's folders, apart from
// their windows: the filter list a program gives, a folder's entries as the
// dialog lists them, and turning what a person types into a handheld path.
// Every path stays inside the device folder: names that would climb above
// its root are refused, whatever is typed.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/timeconv.h"

namespace commdlg {

struct Filter {
    std::u16string description;
    std::vector<std::u16string> patterns;  // "*.lu;*.pxl" split at ';'
};

// A program's filter: pairs of texts, each ended by a NUL, the list ended by
// an empty text. Reading stops at the end marker, after 64 pairs or after
// 8192 characters, whichever comes first; a lone description keeps "*.*".
std::vector<Filter> ParseFilter(const char16_t* filter);

struct Entry {
    std::u16string name;
    bool folder = false;
    bool card = false;  // a storage card's folder
    uint64_t size = 0;
    FILETIME modified{};
};

// The entries of a folder (a handheld path): its folders, then the files
// matching any of the patterns (all files when there are none), each group
// in name order ignoring case. False when the folder cannot be listed.
bool ListFolder(const std::u16string& folder, const std::vector<std::u16string>& patterns, std::vector<Entry>* out);

// A handheld path in its plain form: "\" then the names joined by "\", with
// "." dropped and ".." taken back; nothing when it would climb above the
// root or holds a character no file name may hold.
std::optional<std::u16string> Normalize(const std::u16string& path);
// What a person typed, seen from `folder`: a name starting with "\" (or "/")
// stands alone, anything else lies inside the folder.
std::optional<std::u16string> Combine(const std::u16string& folder, const std::u16string& typed);
std::u16string ParentOf(const std::u16string& path);  // "\" for the root itself
std::u16string NameOf(const std::u16string& path);    // after the last "\"

bool IsFolder(const std::u16string& path);
bool Exists(const std::u16string& path);
bool HasWildcards(const std::u16string& name);
// The name with ".ext" added when its own name part has no extension
// (a name ending in "." gets "ext" without a second dot); an empty
// extension leaves it as it is.
std::u16string WithDefaultExtension(const std::u16string& name, const std::u16string& ext);
// The part after the last "." of the name part, without the dot; empty when none.
std::u16string ExtensionOf(const std::u16string& path);

// The places the folder list offers: the device's root, "\My Documents",
// every storage card and every host folder mapped for the run (the user's
// folders, a document's folder), in that order.
std::vector<std::u16string> Places();

// Where the device's documents are the user's own (the default device): maps
// the user's home, Documents, Downloads and Desktop folders (XDG user dirs,
// ~/.config/user-dirs.dirs) for the run, so the dialogs reach them. Elsewhere
// (a device of its own, a test's) nothing.
void OfferUserFolders();

// A host path a person typed ("~/Documents/budget.xlsx", "/home/me/q3.xls"):
// its folder mapped for the run (the mapping's rules keep what is reached
// inside it), the handheld path of the same file. Nothing for a name that is
// no host path (it holds a backslash, or starts with "/" where no such host
// folder is); an empty path, with *error, for one whose folder cannot be
// mapped or that climbs with "..".
std::optional<std::u16string> HostPathTyped(const std::u16string& typed, std::string* error);

}  // namespace commdlg
