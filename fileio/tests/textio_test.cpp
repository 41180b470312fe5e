// Clipboard text out and in, and the comma-separated import.
#include <string>

#include "book_snapshot.h"
#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/model/locale.h"
#include "fileio/native.h"
#include "fileio/stream.h"
#include "fileio/textio.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "platform/base/text.h"
#include "engine/model/session.h"

namespace {

class TextTest : public FileTest {
protected:
    static void Put(int column, int row, const char16_t* text) {
        CellRecord cell;
        cell.style = 0;
        Worksheet& s = *CurrentSession().document->activeSheet;
        ParseCellInput(cell.value, text, CellPos{int16_t(row), int16_t(column), int16_t(s.index)}, nullptr, false);
        SheetStoreCell(s, column, row, cell);
    }
    // Each stored cell of the active sheet as "A1=kind value".
    static std::string Cells() {
        std::vector<std::string> lines;
        CellRange whole;
        SetWholeSheetRange(whole);
        snapshot::Cells(lines, *CurrentSession().document, *CurrentSession().document->activeSheet, whole);
        std::string out;
        for (std::string& l : lines) out += l.substr(0, l.find(" style(")).substr(0, l.find(" own-style")) + "\n";
        return out;
    }
    void Paste(const std::u16string& text, int column, int row) {
        MemoryStream block;
        block.Write(text.data(), uint32_t(text.size() * 2));
        MemoryStream in(block.buffer);
        in.length = block.length;
        LoadContext context;
        CellPos target{int16_t(row), int16_t(column), int16_t(CurrentSession().document->activeSheet->index)};
        CommandStream undo;
        InitLoadContext(context, 1, &in, &target, &undo);
        PasteText(*CurrentSession().document, context);
        placed_ = context.placed;
        MemoryStreamFree(block);
    }
    bool Import(const std::string& bytes) {
        WriteBytes(u"\\data.csv", bytes);
        ClearAppError();
        return WorkbookOpen(u"\\data.csv");
    }
    CellRange placed_;
};

TEST_F(TextTest, RenderingACopiedRange) {
    NewBook(1);
    Put(0, 0, u"1");
    Put(1, 0, u"2");
    Put(0, 1, u"x");
    SheetRange copied;
    copied.firstSheet = 0;
    copied.range = CellRange{0, 0, 1, 1};
    MemoryStream out;
    ASSERT_TRUE(WriteRangeText(*CurrentSession().document, copied, out));
    std::u16string text(reinterpret_cast<const char16_t*>(out.Data()), out.length / 2);
    EXPECT_EQ(text, std::u16string(u"1\t2\r\nx\t\r\n") + u'\0');
    MemoryStreamFree(out);
}

TEST_F(TextTest, PastingText) {
    NewBook(1);
    // A line end at the very end adds no row; two lines, the first with one
    // tab, are two by two.
    Paste(u"a\tb\r\nc\r\n", 2, 3);
    EXPECT_EQ(placed_.col1, 2);
    EXPECT_EQ(placed_.col2, 3);
    EXPECT_EQ(placed_.row2, 4);
    EXPECT_EQ(Cells(), "cell 2,3 text 'a'\ncell 3,3 text 'b'\ncell 2,4 text 'c'\n");

    // Fields are read as typed: numbers, formulas with the receiving cell as
    // their origin; control characters go; a field stops at 1000 characters.
    NewBook(1);
    Put(0, 0, u"5");
    std::u16string text = u"=A1*2\t12.5\tx\x01y\n";
    text += std::u16string(1500, u'w');
    Paste(text, 1, 0);
    RecalcAll(CurrentSession().chain);
    std::string cells = Cells();
    EXPECT_NE(cells.find("cell 1,0 formula =A1*2 = number 10"), std::string::npos) << cells;
    EXPECT_NE(cells.find("cell 2,0 number 12.5"), std::string::npos);
    EXPECT_NE(cells.find("cell 3,0 text 'xy'"), std::string::npos);
    EXPECT_NE(cells.find("cell 1,1 text '" + std::string(1000, 'w') + "'"), std::string::npos);

    // Fields past the grid are skipped.
    NewBook(1);
    Paste(u"1\t2\t3\n4\n5", 254, 16382);
    EXPECT_EQ(Cells(), "cell 254,16382 number 1\ncell 255,16382 number 2\ncell 254,16383 number 4\n");
}

TEST_F(TextTest, ImportingCommaSeparatedText) {
    NewBook(1);
    // Leading spaces dropped, a comma inside quotes, a doubled quote, and
    // "=" read as text through an apostrophe.
    ASSERT_TRUE(Import("  a,\"b,c\",\"d\"\"e\",=1\r\n"));
    EXPECT_EQ(Cells(), "cell 0,0 text 'a'\ncell 1,0 text 'b,c'\ncell 2,0 text 'd\"e'\ncell 3,0 text '=1'\n");
    EXPECT_EQ(CurrentSession().document->path[0], 0) << "an import leaves the workbook untitled";

    struct Case {
        const char* what;
        std::string bytes;
        std::string cells;
    } cases[] = {
        {"a LF ends a quoted field and its quoting", "\"ab\ncd,e\n",
         "cell 0,0 text 'ab'\ncell 0,1 text 'cd'\ncell 1,1 text 'e'\n"},
        {"numbers, empty fields kept", "1,,2.5\n", "cell 0,0 number 1\ncell 1,0 empty\ncell 2,0 number 2.5\n"},
        {"a NUL byte is dropped as a control character", std::string("x\0y", 3), "cell 0,0 text 'xy'\n"},
        {"an empty quoted field", "\"\",z", "cell 0,0 empty\ncell 1,0 text 'z'\n"},
        {"quotes around a quote", "\"\"\"q\"\"\"", "cell 0,0 text '\"q\"'\n"},
        {"= inside quotes is text too", "\"=A1\"", "cell 0,0 text '=A1'\n"},
        {"spaces inside quotes stay", "\"  s\"", "cell 0,0 text '  s'\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Import(c.bytes)) << c.what;
        EXPECT_EQ(Cells(), c.cells) << c.what;
    }

    // 1500 characters keep their first 1000.
    ASSERT_TRUE(Import(std::string(1500, 'k') + ",x"));
    EXPECT_EQ(Cells(), "cell 0,0 text '" + std::string(1000, 'k') + "'\ncell 1,0 text 'x'\n");

    // The regional list separator decides.
    TheLocale().listSeparator = u';';
    ASSERT_TRUE(Import("1;2,5\n"));
    EXPECT_EQ(Cells(), "cell 0,0 number 1\ncell 1,0 text '2,5'\n");
}

TEST_F(TextTest, ImportBeyondTheGridIsSkipped) {
    std::string csv;
    for (int row = 0; row < 16386; ++row) csv += "1\n";
    csv.insert(0, std::string(300, ',') + "far\n");
    ASSERT_TRUE(Import(csv));
    const Worksheet& s = *CurrentSession().document->activeSheet;
    EXPECT_EQ(SheetLastRowIndex(s), kLastRow);
    EXPECT_EQ(SheetGetCell(s, 255, 0)->value.Type(), kValueEmpty);
}

}  // namespace
