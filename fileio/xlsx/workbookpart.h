// The workbook part of an .xlsx package: its sheets (names and the
// relationships that name their parts), its defined names with their
// formula texts, the date system, the structure's protection and the active
// tab. Translating the names is the reader's, once every sheet is known.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace xlsx {

class Package;

struct SheetEntry {
    std::u16string name;
    std::string relId;
    uint8_t visibility = 0;  // SheetVisibility: the sheet's state
};

struct NameEntry {
    std::u16string name;
    int32_t localSheet = -1;  // file order; -1 for the workbook
    std::string text;
};

struct WorkbookPart {
    std::vector<SheetEntry> sheets;
    std::vector<NameEntry> names;
    bool date1904 = false;
    bool protectedStructure = false;
    bool fullCalcOnLoad = false;  // the file asks for its formulas to be computed
    int32_t activeTab = 0;
};

// Reads the workbook part. False, with the error recorded, when it is
// damaged or holds more sheets or names than a workbook may.
bool ReadWorkbookPart(Package& package, const std::string& part, WorkbookPart& book);

}  // namespace xlsx
