// Handheld paths inside the device root.
//
// "\My Documents\a.lu" (or "/My Documents/a.lu", or without the leading
// separator) names <root>/My Documents/a.lu. Each component matches an existing
// entry ignoring case (an exact spelling wins); a component with no match keeps
// the given spelling, which is how new entries are named. ".." is taken
// lexically and may not climb above the root; a symbolic link is followed only
// when its target stays inside the root. Refused paths fail with
// ERROR_ACCESS_DENIED, always.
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

#include "platform/base/types.h"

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
// With followLink false a final symbolic link (inside the root) is named
// itself, for deleting or renaming the link rather than its target.
bool ResolvePath(std::u16string_view handheld, ResolvedPath* out, bool followLink = true);

// The host path of a handheld path, for code that works with std::filesystem;
// empty (last error set) when the path is malformed or refused.
std::filesystem::path HostPath(std::u16string_view handheld);

// The handheld path ("\My Documents\a.lu") of a host path inside the root;
// empty when it lies outside the root or in the layer's own folder. The root
// itself is "\".
std::u16string HandheldPath(const std::filesystem::path& host);

// <root>/.system, created when missing.
std::filesystem::path SystemDir();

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
// (a removable drive) in this process and, through DEVICE_CARD in the
// environment, in the programs it starts; an empty `dir` takes the mapping
// back. False, with the reason in *error, when `dir` is not a folder, or
// holds the device folder or lies inside it (the card could then reach the
// device's own state).
bool MapCard(const std::filesystem::path& dir, std::string* error);
// The host folder the card is mapped to (MapCard, or DEVICE_CARD when it
// names a folder MapCard would take); empty while the card is the device's
// own "Storage Card" folder.
std::filesystem::path CardFolder();

// True for entries of `dir` that listings skip (the layer's own folder at the root).
bool IsHiddenEntry(const std::filesystem::path& dir, std::string_view name);

// Case-insensitive wildcard match of a name: '*' any run, '?' one character;
// a pattern ending in ".*" also matches names without a dot ("*.*" matches
// every name) and one ending in "." matches names without an extension.
bool MatchWildcard(std::u16string_view pattern, std::u16string_view name);

// The platform's error code for an errno value.
DWORD ErrorFromErrno(int err);

}  // namespace device
