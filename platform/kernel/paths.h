// Handheld paths inside the device root.
//
// "\My Documents\a.lu" (or "/My Documents/a.lu", or without the leading
// separator) names <root>/My Documents/a.lu. Each component matches an existing
// entry ignoring case (an exact spelling wins); a component with no match keeps
// the given spelling, which is how new entries are named. ".." is taken
// lexically and may not climb above the root. Refused paths fail with
// ERROR_ACCESS_DENIED, always.
//
// A symbolic link is followed only while its target stays inside the
// storage card or mapped folder (MapFolder) the link lies in, or else inside
// the root. A card comes from elsewhere, so
// nothing on it may lead into the device, nor anything in the device out to
// a mapped host folder. Hard links cannot be told from their target by name:
// saves never write through a name they did not make (SaveTemporary, files.h).
//
// Anyone who may write in a card or a mapped folder may change it while we
// work in it, swapping a folder for a link between a look and a use. So a
// path is walked from the root's or the mapped folder's descriptor one name
// at a time, each folder opened beneath the one above without following a
// link (beneath.h); links are read and followed here, by the rules above,
// never by the host. The file calls then act relative to the descriptor of
// the folder found (PlacePath): what they reach is what was checked.
//
// <root>/.system holds the layer's own state (registry, window publication,
// the card list); no handheld path reaches it and no listing shows it.
//
// Storage cards are top-level folders: "\Storage Card" always, and any other
// top-level folder named in <root>/.system/cards (UTF-8, one folder name per
// line, compared ignoring case). A card folder reports FILE_ATTRIBUTE_DIRECTORY
// | FILE_ATTRIBUTE_TEMPORARY.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/beneath.h"

namespace device {

struct ResolvedPath {
    std::filesystem::path host;  // the host path the handheld path names
    bool exists = false;         // the entry itself exists (links not followed)
    bool parentExists = false;   // the folder that would hold it exists
    bool isRoot = false;         // the path names the root folder itself
    bool isLink = false;         // host is a symbolic link, kept because followLink was false
};

// Resolves a handheld path. False, with the last error set, when the path is
// malformed (ERROR_INVALID_NAME: wildcards, control characters, "<>:\"|"),
// too long (ERROR_FILENAME_EXCED_RANGE) or refused (ERROR_ACCESS_DENIED).
// With followLink false a final symbolic link is named itself, wherever it
// leads, for deleting, renaming or replacing the link rather than its target.
bool ResolvePath(std::u16string_view handheld, ResolvedPath* out, bool followLink = true);

// A handheld path resolved as ResolvePath does, with the folder that holds
// its entry held open: calls relative to `folder` and `name` (openat,
// fstatat, renameat, unlinkat...) reach the entry that was checked, whatever
// is renamed or swapped meanwhile. `folder` is not open when the folder that
// would hold the entry does not exist (resolved.parentExists false). The root
// and a mapped folder itself are named "." in their own folder; so is a
// folder reached through a link's "." or "..".
struct PlacedPath {
    HostFd folder;
    std::string name;
    ResolvedPath resolved;
};
bool PlacePath(std::u16string_view handheld, PlacedPath* out, bool followLink = true);

// The host path of a handheld path, for code that works with std::filesystem;
// empty (last error set) when the path is malformed or refused.
std::filesystem::path HostPath(std::u16string_view handheld);

// The handheld path ("\My Documents\a.lu") of a host path inside the root;
// empty when it lies outside the root or in the layer's own folder. The root
// itself is "\".
std::u16string HandheldPath(const std::filesystem::path& host);

// <root>/.system, created when missing.
std::filesystem::path SystemDir();

// The folder of the device's run-time state, which lasts only while its
// programs run: process registrations, published windows, named events and
// the clipboard's exchange files. Where XDG_RUNTIME_DIR names a folder of
// this user's alone, "handheld-suite/<a hash of the device folder's path>"
// in it (each folder mode 0700), which the session keeps and clears;
// otherwise SystemDir. Created when missing.
std::filesystem::path RuntimeDir();

// True when the symbolic link at host path `link` (inside the root or a
// mapped folder) leads somewhere inside the card or mapped folder it lies
// in, or else inside the root, and not into the layer's own folder; its
// target then in *target when given.
bool LinkStaysInside(const std::filesystem::path& link, std::filesystem::path* target = nullptr);

// True when `name` (a top-level folder name) is a storage card.
bool IsCardName(std::u16string_view name);
// True when the host path is a top-level card folder of the root.
bool IsCardFolder(const std::filesystem::path& host);

// Makes the top-level folder `name` a storage card: creates it and adds it to
// the card list. False when the name is not a plain folder name.
bool AddCard(std::u16string_view name);

// The storage card "\Storage Card". A device laid out afresh when a program
// starts on it (ApplyCommandLine, device_start.h) gets the card's folder, as
// a new handheld comes with its card; devices laid out for tests (SetRoot)
// stand for one without a card.
//
// MapCard makes the card stand for a host folder outside the device folder
// (a removable drive): MapFolder of "Storage Card", which programs started
// from this one inherit through DEVICE_CARD. CardFolder is its host folder,
// empty while the card is the device's own "Storage Card" folder.
bool MapCard(const std::filesystem::path& dir, std::string* error);
std::filesystem::path CardFolder();

// Mapped folders: a top-level folder of the device (`name`) that stands for a
// host folder outside the device folder, in this process and, for the names
// with an environment variable in the table in paths.cpp, in the programs it
// starts. Every handheld path under the name leads into `dir`, and nothing
// there leads out of it (see the links above). "\My Documents" is mapped
// (DEVICE_DOCUMENTS) where the device's documents live in the user's own
// documents folder (documents.h). An empty `dir` takes the
// mapping back. False, with the reason in *error, when the name is no plain
// folder name or `dir` is not a folder, or holds the device folder or lies
// inside it (the mapping could then reach the device's own state).
bool MapFolder(std::u16string_view name, const std::filesystem::path& dir, std::string* error);
// Maps the host folder `dir` for this process under a top-level name of its
// own (its folder name, or that name with a number where the device has the
// name already) and returns the handheld path of that folder ("\Reports");
// a folder mapped already keeps its name. Unlike MapFolder, `dir` may hold
// the device folder (a document in the home folder): nothing in the device
// folder is then reached through the mapping. Programs this one starts
// inherit the mapping (DEVICE_HOST_FOLDERS), so a document passed on keeps
// its handheld path. The device folder gets no entry by the name: the root's
// listing shows the folder while it is mapped (HostFolders). Empty, with the
// reason in *error, when `dir` is no folder or lies inside the device folder.
std::u16string MapHostFolder(const std::filesystem::path& dir, std::string* error);
// The folders mapped by MapHostFolder, here or in the program that started
// this one: each top-level name with its host folder.
std::vector<std::pair<std::u16string, std::filesystem::path>> HostFolders();
// The host folder `name` is mapped to (MapFolder, or its environment
// variable when that names a folder MapFolder would take); empty when the
// name is the device's own folder.
std::filesystem::path MappedFolder(std::u16string_view name);

// True for entries of `dir` that listings skip (the layer's own folder at the root).
bool IsHiddenEntry(const std::filesystem::path& dir, std::string_view name);

// Case-insensitive wildcard match of a name: '*' any run, '?' one character;
// a pattern ending in ".*" also matches names without a dot ("*.*" matches
// every name) and one ending in "." matches names without an extension.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);

// The platform's error code for an errno value.
DWORD ErrorFromErrno(int err);

}  // namespace device
