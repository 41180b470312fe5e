// Clipboard text out and in, and the comma-separated import.
#include <algorithm>
#include <string>

#include "book_snapshot.h"
#include "engine/model/apperror.h"
#include "engine/text/cellinput.h"
#include "engine/formula/cmdstream.h"
#include "engine/model/locale.h"
#include "fileio/native/native.h"
#include "fileio/streams/stream.h"
#include "fileio/text/textio.h"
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
    RecalcAll(CurrentSession());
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

// A desktop writes UTF-8, with or without its byte order mark: read as
// such, where the workbook's code page would make other letters of it. Text
// that is not UTF-8 keeps the code page.
TEST_F(TextTest, ImportingUtf8TextAndTextOfTheCodePage) {
    NewBook(1);
    ASSERT_EQ(CurrentSession().document->codePage, 1252u);
    const std::string pens = "\xD0\xA0\xD1\x83\xD1\x87\xD0\xBA\xD0\xB8";  // "Ручки"
    // Blocks of plain ASCII, then an e-acute whose two bytes straddle the
    // first block's end: the text is UTF-8 from its start.
    std::string across;
    for (int row = 0; row < 65; ++row) across += std::string(999, 'x') + "\n";
    across += std::string(535, 'y') + "\xC3\xA9,1\n";
    const struct {
        const char* what;
        std::string bytes;
        std::string cells;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + pens + ",2\n", "cell 0,0 text '" + pens + "'\ncell 1,0 number 2\n"},
        {"UTF-8 without it", pens + ",2\n", "cell 0,0 text '" + pens + "'\ncell 1,0 number 2\n"},
        {"the mark alone", "\xEF\xBB\xBF", ""},
        {"the code page's own bytes", "caf\xE9,\xC3\n", "cell 0,0 text 'caf\xC3\xA9'\ncell 1,0 text '\xC3\x83'\n"},
        {"a cut sequence at the end", "a\xD0", "cell 0,0 text 'a\xC3\x90'\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Import(c.bytes)) << c.what;
        EXPECT_EQ(Cells(), c.cells) << c.what;
    }
    ASSERT_TRUE(Import(across));
    const std::string cells = Cells();
    EXPECT_NE(cells.find("cell 0,65 text '" + std::string(535, 'y') + "\xC3\xA9'\ncell 1,65 number 1\n"),
              std::string::npos);
    EXPECT_EQ(cells.find("\xC3\x83"), std::string::npos) << "no byte read as a letter of the code page";
}

// Runs of plain characters are read several at a time: every character that
// ends a run does so at every place in a run, and a long field keeps its
// first 1000 characters whatever its length.
TEST_F(TextTest, ImportedRunsEndAtEachCharacterThatEndsThem) {
    NewBook(1);
    const struct {
        const char* what;
        std::string middle;  // between the run before and the one after
        std::string cells;   // {0} the run before, {1} the one after
    } cases[] = {
        {"the separator", ",", "cell 0,0 text '{0}'\ncell 1,0 text '{1}'\n"},
        {"a quote", "\"", "cell 0,0 text '{0}{1}'\n"},
        {"an equals sign", "=", "cell 0,0 text '{0}={1}'\n"},
        {"a space", " ", "cell 0,0 text '{0} {1}'\n"},
        {"a tab", "\t", "cell 0,0 text '{0}{1}'\n"},
        {"a line end", "\n", "cell 0,0 text '{0}'\ncell 0,1 text '{1}'\n"},
        {"letters beyond ASCII stay in the run", "\xE4\xB8\xAD\xEF\xBC\x8C",
         "cell 0,0 text '{0}\xE4\xB8\xAD\xEF\xBC\x8C{1}'\n"},
    };
    for (const auto& c : cases) {
        for (int before = 1; before <= 19; ++before) {
            const std::string first(size_t(before), 'a'), second(size_t(20 - before), 'b');
            ASSERT_TRUE(Import(first + c.middle + second + "\n"));
            std::string expected = c.cells;
            expected.replace(expected.find("{0}"), 3, first);
            expected.replace(expected.find("{1}"), 3, second);
            EXPECT_EQ(Cells(), expected) << c.what << " after " << before;
        }
    }
    // Two runs split by a space, so that the second one meets the limit at
    // every place of the eight it is read by.
    for (int length = 990; length <= 1010; ++length) {
        for (int split = 0; split <= 8; ++split) {
            std::string text(size_t(length), 'k');
            if (split > 0) text[size_t(split)] = ' ';
            ASSERT_TRUE(Import(text + ",x\n"));
            EXPECT_EQ(Cells(), "cell 0,0 text '" + text.substr(0, 1000) + "'\ncell 1,0 text 'x'\n") << length;
        }
    }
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
