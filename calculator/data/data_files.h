// The calculator's data files in "\Program Files\Numora\Data\": "Data.txt"
// (constants and currencies) and "UnitData.txt" (units by category), as
// sections of "name : value" lines:
//
//   %%Length%%<anything to the line end>
//   Meter : 1
//   Inch : 1/0.0254
//   %%End Length%%
//
// UTF-16LE without a mark, CR LF line ends. Files are outside input: a
// read is bounded (1 MB), and the text ends at the first NUL unit. An
// editor's save changes only its own section's lines and refuses a file
// that could not be read whole, so no other section is ever lost.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace data_files {

extern const char16_t kDataFolder[];    // "\Program Files\Numora\Data"
extern const char16_t kDataFile[];      // ...\Data.txt
extern const char16_t kUnitDataFile[];  // ...\UnitData.txt

// The whole text of a data file (a handheld path), or nothing when it cannot
// be opened or is above 1 MB. A byte-order mark stays as the first
// character; an odd last byte becomes a unit of its own.
std::optional<std::u16string> ReadDataFile(const std::u16string& path);

// The body of section `name`: from after the line feed that ends the
// opening marker's line up to the closing marker. Nothing when a marker or
// that line feed is missing, and when the body is exactly "FALSE" (which the
// calculator always took for a missing section).
std::optional<std::u16string> ExtractSection(const std::u16string& text, const std::u16string& name);

struct Item {
    std::u16string name;   // before the ':', its last character (the blank) dropped
    std::u16string value;  // after the ':', its leading blank kept
};
// The items of a body, one a line, each line without its last character
// (the CR). A remainder of one or two characters ends the list; a longer
// remainder without a line feed is one last item, taken whole.
std::vector<Item> SplitItems(const std::u16string& body);

// A section as an editor reads it: its item lines, each without its CR.
struct EditedSection {
    bool fileRead = false;  // the file could be opened and read
    bool found = false;     // the section was found in it
    std::vector<std::u16string> lines;
};
EditedSection ReadSectionForEdit(const std::u16string& path, const std::u16string& name);

enum class SectionLayout { Plain, Currencies };
enum class SaveResult {
    Saved,
    // The file could not be read whole (a NUL unit inside, above 1 MB, or
    // unreadable): it is left as it was, and the user must be told.
    NotWhole,
    // The file could not be written; the previous one stays.
    NotWritten,
};
// Rewrites the section `name` of the file with `lines` (each followed by
// CR LF; the currencies with a blank line before the closing marker) and
// keeps every other byte of the file as it was: the opening marker's line,
// the closing marker with the rest of its line and everything around the
// section. The file is read anew for the save, so a change made meanwhile
// stays too. A section the file does not hold goes in front of it, whole
// ("%%name%%" CR LF, the lines, "%%End name%%" CR LF; the currencies with a
// CR LF before each marker); a missing file is made. Written beside and
// renamed into place.
SaveResult SaveSection(const std::u16string& path, const std::u16string& name, const std::vector<std::u16string>& lines,
                       SectionLayout layout);

// Writes the default files when the data folder does not exist yet: the
// folder, "Data.txt" and "UnitData.txt", the same as "Data~0409.txt" and
// "UnitData~0409.txt", and the Russian "Data~0419.txt" and
// "UnitData~0419.txt". A file deleted later stays missing.
void InstallDefaultData();

}  // namespace data_files
