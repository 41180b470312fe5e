// Other programs' workbooks through ours and back: what we save stays inside
// the format's schema, and what we read but cannot show or compute goes back
// out as it came.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/tests/fileio_fixture.h"
#include "fileio/tests/xlsx_package.h"
#include "fileio/workbook_file.h"
#include "fileio/xlsx/xlsxread.h"
#include "fileio/xlsx/xlsxwrite.h"
#include "platform/base/text.h"

namespace {

class XlsxIntactTest : public FileTest {
protected:
    WorkbookDoc* Load(const XlsxBook& book) {
        std::vector<uint8_t> bytes = book.Zip();
        EXPECT_FALSE(bytes.empty());
        WorkbookDoc* doc = NewWorkbookDoc();
        WorkbookNew(*doc, 0);
        LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
        return doc;
    }
    // The part of the package doc saves as.
    static std::string SavedPart(WorkbookDoc& doc, const char* part) {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(SaveXlsxBytes(doc, bytes));
        return UnzipPart(std::string(bytes.begin(), bytes.end()), part);
    }
    static std::vector<std::string> All(const std::string& text, const char* pattern) {
        std::vector<std::string> found;
        const std::regex re(pattern);
        for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.push_back((*it)[1]);
        return found;
    }
    XlsReadNotes notes;
};

// A font's family is 0-14 in the format; fonts read without a family or a
// name are written without them, not with our pitch-and-family byte or a
// face of our own.
TEST_F(XlsxIntactTest, FontsAreSavedWithinTheSchema) {
    XlsxBook book;
    book.styles =
        "<fonts count=\"4\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "<font><b/><sz val=\"11\"/></font><font><i/><sz val=\"10\"/><name val=\"Courier New\"/>"
        "<family val=\"3\"/></font><font><sz val=\"9\"/><name val=\"Old\"/><family val=\"34\"/></font></fonts>"
        "<cellXfs count=\"4\"><xf fontId=\"0\"/><xf fontId=\"1\"/><xf fontId=\"2\"/><xf fontId=\"3\"/></cellXfs>";
    book.sheets = {{"S",
                    "<sheetData><row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c><c r=\"B1\" s=\"2\"><v>2</v></c>"
                    "<c r=\"C1\" s=\"3\"><v>3</v></c></row></sheetData>"}};
    WorkbookDoc* doc = Load(book);
    ASSERT_EQ(AppErrorPending(), 0);
    const std::string styles = SavedPart(*doc, "xl/styles.xml");
    const std::vector<std::string> fonts = All(styles, "<font>(.*?)</font>");
    ASSERT_GE(fonts.size(), 4u) << styles;
    for (const std::string& family : All(styles, "<family val=\"(\\d+)\"/>")) EXPECT_LE(std::stoi(family), 14);
    EXPECT_NE(fonts[0].find("<name val=\"Calibri\"/><family val=\"2\"/>"), std::string::npos) << fonts[0];
    EXPECT_EQ(fonts[1].find("<name"), std::string::npos) << fonts[1];
    EXPECT_EQ(fonts[1].find("<family"), std::string::npos) << fonts[1];
    EXPECT_NE(fonts[2].find("<family val=\"3\"/>"), std::string::npos) << fonts[2];
    EXPECT_NE(fonts[3].find("<family val=\"2\"/>"), std::string::npos) << fonts[3];  // 0x22 as once written
}

// Hidden and very hidden sheets stay so, read from .xlsx and through every
// format that can say it; a hidden active sheet gives way to a visible one.
TEST_F(XlsxIntactTest, HiddenSheetsStayHidden) {
    XlsxBook book;
    book.workbookExtra = "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
    book.sheets = {{"Shown", "<sheetData/>"}, {"Hidden", "<sheetData/>"}, {"Deep", "<sheetData/>"}};
    XlsxParts parts = book.Parts();
    for (auto& [name, data] : parts)
        if (name == "xl/workbook.xml") {
            data = std::regex_replace(data, std::regex("name=\"Hidden\""), "name=\"Hidden\" state=\"hidden\"");
            data = std::regex_replace(data, std::regex("name=\"Deep\""), "name=\"Deep\" state=\"veryHidden\"");
        }
    std::vector<uint8_t> bytes = ZipParts(parts);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 3);
    const uint8_t expected[] = {kSheetVisible, kSheetHidden, kSheetVeryHidden};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc->sheets[i]->visibility, expected[i]) << i;
    EXPECT_EQ(doc->activeSheet, doc->sheets[0]);  // the file's active sheet is hidden
    for (const char16_t* path : {u"\\states.xlsx", u"\\states.xls", u"\\states.lu"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        WorkbookDoc& saved = *CurrentSession().document;
        ASSERT_TRUE(WorkbookSave(saved, path, FileKindOfPath(path)));
        ASSERT_TRUE(WorkbookOpen(path)) << AppErrorPending();
        const WorkbookDoc& back = *CurrentSession().document;
        ASSERT_EQ(back.sheets.size, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(back.sheets[i]->visibility, expected[i]) << i;
        EXPECT_EQ(back.activeSheet, back.sheets[0]);
    }
}

// A sheet entry that leads to no part is left out and told; the rest opens.
TEST_F(XlsxIntactTest, ASheetEntryLeadingNowhereIsLeftOut) {
    XlsxBook book;
    book.sheets = {{"One", "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>"},
                   {"Two", "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>"}};
    XlsxParts parts = book.Parts();
    for (auto& [name, data] : parts)
        if (name == "xl/workbook.xml") data = std::regex_replace(data, std::regex("r:id=\"rId1\""), "r:id=\"\"");
    std::vector<uint8_t> bytes = ZipParts(parts);
    WorkbookDoc* doc = NewWorkbookDoc();
    WorkbookNew(*doc, 0);
    LoadXlsxBytes(*doc, bytes.data(), bytes.size(), &notes);
    ASSERT_EQ(AppErrorPending(), 0);
    ASSERT_EQ(doc->sheets.size, 1);
    EXPECT_EQ(std::u16string(doc->sheets[0]->name), u"Two");
    EXPECT_EQ(notes.sheetsLeftOut, 1);
    const CellRecord* cell = SheetGetCell(*doc->sheets[0], 0, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->value.Number(), 2.0);
}

}  // namespace
