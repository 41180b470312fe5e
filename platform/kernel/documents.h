// Documents where the user keeps them: a document named on a command line
// by a host path, and the default device's "\My Documents" in the user's own
// documents folder, where a file manager shows it.
// Does not: open or save anything (the programs do, through handheld paths),
// or choose the device folder (device.h).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace device {

// The handheld path of a document named on a command line, in *handheld.
// A host path has its folder mapped for the run (MapHostFolder, paths.h), or
// is taken by its handheld path when it lies in the device folder; any other
// name is a handheld path and comes back as it is. A name is a host path
// when it holds no backslash and
//   begins with "/" and its folder exists on the host ("/My Documents/a.lu"
//     stays a handheld path on a host without that folder);
//   begins with "./" or "../";
//   holds a "/" and its folder exists under the current folder; or
//   is a plain name of an entry in the current folder.
// False, with the reason in *error, when a host path's folder is missing,
// cannot be mapped, or lies in the device's own state, or when the name is
// not UTF-8 (the device's names are Unicode: it would name another file).
bool DocumentPath(const std::string& name, std::u16string* handheld, std::string* error);

// The name that reaches the same document in a later run, for lists that
// outlast the run (recent files): for a document in a host folder mapped
// for this run (MapHostFolder), its host path, which DocumentPath maps again;
// otherwise the handheld path as it is.
std::u16string LastingDocumentName(std::u16string_view handheld);

// The folder the default device keeps its documents in: "Handheld" in the
// user's documents folder, XDG_DOCUMENTS_DIR of $XDG_CONFIG_HOME/user-dirs.dirs
// (~/.config without it), else ~/Documents. Empty without a home folder.
std::filesystem::path UserDocumentsFolder();

// For the default device (neither --device nor DEVICE_ROOT chose it): maps
// "\My Documents" to UserDocumentsFolder, made when missing. A device whose
// own "My Documents" already holds files keeps it, so nothing it holds goes
// out of sight; the device's other files stay in the device folder. Does
// nothing when "\My Documents" is mapped already (inherited from the program
// that started this one) or the folder cannot be made or mapped.
void MapUserDocuments();

}  // namespace device
