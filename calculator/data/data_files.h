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
// read is bounded (1 MB), and the text ends at the first NUL unit.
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

// A section as an editor reads it: its item lines (each without its CR),
// and the rest of the file to write behind the section when it is saved.
struct EditedSection {
    bool fileRead = false;  // the file could be opened and read
    bool found = false;     // the section was found in it
    std::vector<std::u16string> lines;
    std::u16string rest;
};
// The rest text: the text before the opening marker (its last character
// dropped when that is a CR or LF), CR LF, and the text after the line feed
// that ends the closing marker's line (all that follows the marker when no
// line feed does).
EditedSection ReadSectionForEdit(const std::u16string& path, const std::u16string& name);

enum class SectionLayout { Plain, Currencies };
// Rewrites the file: the section's opening marker, each line with CR LF, the
// closing marker (the currencies with a CR LF before each marker), then the
// rest. A section that was not found when the editor read the file goes in
// front of the file's whole text, read again now; a file that exists but
// cannot be read is left alone. Written beside and renamed into place;
// `read` then describes the file as written (found, with the rest used),
// so the next save replaces the section again.
void SaveSection(const std::u16string& path, const std::u16string& name, const std::vector<std::u16string>& lines,
                 EditedSection& read, SectionLayout layout);

// Writes the default files when the data folder does not exist yet: the
// folder, "Data.txt" and "UnitData.txt", the same as "Data~0409.txt" and
// "UnitData~0409.txt", and the Russian "Data~0419.txt" and
// "UnitData~0419.txt". A file deleted later stays missing.
void InstallDefaultData();

}  // namespace data_files
