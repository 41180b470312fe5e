// Files opened into sessions that are not current: each reader fills the
// session of the workbook it is handed, so two workbooks open side by side in
// one process without switching, and the current session's workbook, pools
// and chain stay exactly as they were.
#include <string>
#include <utility>
#include <vector>

#include "engine/formula/recalc.h"
#include "engine/model/apperror.h"
#include "engine/model/pool.h"
#include "engine/model/session.h"
#include "engine/model/sheet.h"
#include "engine/text/cellinput.h"
#include "fileio/fileformats.h"
#include "fileio/workbook_file.h"
#include "fileio_fixture.h"
#include "platform/base/text.h"

namespace {

// Every live item of a pool with its reference count: any item added,
// released or referenced again changes it.
std::vector<std::pair<int32_t, uint32_t>> PoolImage(const Pool& pool) {
    std::vector<std::pair<int32_t, uint32_t>> image;
    for (int32_t id = 0; id < pool.slots.size; ++id)
        if (PoolIdValid(pool, id)) image.emplace_back(id, PoolRefCount(pool, id));
    return image;
}

class OpenSessionsTest : public FileTest {
protected:
    // Types `text` into (column, row) of the session's first sheet.
    static void Put(Session& session, int column, int row, const char16_t* text) {
        Worksheet& sheet = *session.document->sheets[0];
        CellRecord cell;
        ParseCellInput(session, cell.value, text, CellPos{int16_t(row), int16_t(column), 0}, nullptr, false);
        ASSERT_TRUE(SheetStoreCell(sheet, column, row, cell));
    }
    static const CellValue* ValueIn(const Session& session, int column, int row) {
        const CellRecord* cell = SheetGetCell(*session.document->sheets[0], column, row);
        return cell ? &cell->value : nullptr;
    }
    // The text of a text cell, or of a formula's text result.
    static std::u16string TextIn(Session& session, int column, int row) {
        const CellValue* v = ValueIn(session, column, row);
        if (!v) return u"<empty>";
        if (v->Type() == kValueFormula) v = &v->Formula()->result;
        return v->Type() == kValueText ? std::u16string(ValueText(session, *v)) : u"<not text>";
    }
};

// A workbook saved in each format opens into a session of its own while
// another stays current: the texts, programs and values land in the new
// session's pools and nothing of the current one moves.
TEST_F(OpenSessionsTest, EachFormatFillsTheSessionItIsHanded) {
    WorkbookDoc* book = NewBook();
    ASSERT_NE(book, nullptr);
    Session& current = CurrentSession();
    Put(current, 0, 0, u"apart");
    Put(current, 0, 1, u"2");
    Put(current, 1, 1, u"=A2*10&\" units\"");
    Put(current, 2, 1, u"=A2+Rand()*0");  // volatile: the native reader recalculates
    RecalcAll(current);
    ASSERT_EQ(TextIn(current, 1, 1), u"20 units");
    const std::vector<const char16_t*> paths = {u"\\book.lu", u"\\book.xls", u"\\book.xlsx", u"\\book.pxl"};
    for (const char16_t* path : paths) ASSERT_TRUE(WorkbookSave(*book, path, FileKindOfPath(path)));
    WriteBytes(u"\\book.csv", "apart,=A2*10\r\n");  // a text file holds no formulas: the text as written

    const auto strings = PoolImage(current.stringPool);
    const auto programs = PoolImage(current.formulaPool);
    const int32_t chained = RecalcChainLength(current.chain);
    for (const char16_t* path : {u"\\book.lu", u"\\book.xls", u"\\book.xlsx", u"\\book.pxl", u"\\book.csv"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        Session* other = NewSession();
        ASSERT_TRUE(WorkbookOpen(*other, path)) << AppErrorPending();
        EXPECT_EQ(&CurrentSession(), &current);
        ASSERT_NE(other->document, nullptr);
        EXPECT_EQ(other->document->session, other);
        EXPECT_EQ(other->document->sheets[0]->session, other);
        EXPECT_EQ(TextIn(*other, 0, 0), u"apart");
        if (FileKindOfPath(path) == kFileCsv) {
            EXPECT_EQ(TextIn(*other, 1, 0), u"=A2*10");
        } else {
            const CellValue* formula = ValueIn(*other, 1, 1);
            ASSERT_NE(formula, nullptr);
            ASSERT_EQ(formula->Type(), kValueFormula);
            EXPECT_TRUE(PoolIdValid(other->formulaPool, int32_t(formula->Formula()->program)));
            EXPECT_EQ(TextIn(*other, 1, 1), u"20 units");
            const CellValue* random = ValueIn(*other, 2, 1);
            ASSERT_NE(random, nullptr);
            ASSERT_EQ(random->Type(), kValueFormula);
            EXPECT_EQ(random->Formula()->result.Number(), 2.0);
            // Recalculated where it belongs, it gives what it gave.
            RecalcSession(*other);
            EXPECT_EQ(TextIn(*other, 1, 1), u"20 units");
            EXPECT_EQ(&CurrentSession(), &current);
        }

        // The current workbook is where it was, with all of its own.
        EXPECT_EQ(current.document, book);
        EXPECT_EQ(PoolImage(current.stringPool), strings);
        EXPECT_EQ(PoolImage(current.formulaPool), programs);
        EXPECT_EQ(RecalcChainLength(current.chain), chained);
        EXPECT_EQ(TextIn(current, 1, 1), u"20 units");
        DeleteSession(other);
    }
}

// Each writer writes the workbook it is handed from that workbook's session,
// whichever is current: the texts and programs are looked up in its pools.
TEST_F(OpenSessionsTest, EachFormatWritesTheSessionOfItsWorkbook) {
    ASSERT_NE(NewBook(), nullptr);
    Session& current = CurrentSession();
    Put(current, 0, 0, u"apart");
    Put(current, 0, 1, u"2");
    Put(current, 1, 1, u"=A2*10&\" units\"");
    RecalcAll(current);
    ASSERT_TRUE(WorkbookSave(*current.document, u"\\source.lu", kFileNative));
    Session* other = NewSession();
    ASSERT_TRUE(WorkbookOpen(*other, u"\\source.lu")) << AppErrorPending();
    // The current pools now hold other texts where the other workbook's are.
    Put(current, 0, 0, u"current");
    Put(current, 1, 1, u"=A2&\" here\"");
    ASSERT_NE(std::u16string(ValueText(current, *ValueIn(*other, 0, 0))), u"apart");

    for (const char16_t* path : {u"\\out.lu", u"\\out.xls", u"\\out.xlsx", u"\\out.pxl", u"\\out.csv"}) {
        SCOPED_TRACE(Utf16ToUtf8(path));
        ASSERT_TRUE(WorkbookSave(*other->document, path, FileKindOfPath(path)));
        ASSERT_EQ(AppErrorPending(), 0);
        Session* back = NewSession();
        ASSERT_TRUE(WorkbookOpen(*back, path)) << AppErrorPending();
        EXPECT_EQ(TextIn(*back, 0, 0), u"apart");
        EXPECT_EQ(TextIn(*back, 1, 1), u"20 units");
        if (FileKindOfPath(path) != kFileCsv) {
            // The formula came back with its text literal: it computes the same.
            RecalcSession(*back);
            EXPECT_EQ(TextIn(*back, 1, 1), u"20 units");
        }
        DeleteSession(back);
    }
    EXPECT_EQ(&CurrentSession(), &current);
    EXPECT_EQ(TextIn(current, 0, 0), u"current");
    DeleteSession(other);
}

// Two workbooks open side by side, each read into its own session, neither
// current; each keeps its own texts, and a refused file leaves the workbook
// its session held.
TEST_F(OpenSessionsTest, TwoWorkbooksOpenSideBySideWithoutSwitching) {
    ASSERT_NE(NewBook(), nullptr);
    Session& current = CurrentSession();
    Put(current, 0, 0, u"first");
    ASSERT_TRUE(WorkbookSave(*current.document, u"\\first.xlsx", kFileXlsx));
    Put(current, 0, 0, u"second");
    ASSERT_TRUE(WorkbookSave(*current.document, u"\\second.lu", kFileNative));
    Put(current, 0, 0, u"current");
    const auto strings = PoolImage(current.stringPool);

    Session* one = NewSession();
    Session* two = NewSession();
    ASSERT_TRUE(WorkbookOpen(*one, u"\\first.xlsx")) << AppErrorPending();
    ASSERT_TRUE(WorkbookOpen(*two, u"\\second.lu")) << AppErrorPending();
    EXPECT_EQ(&CurrentSession(), &current);
    EXPECT_EQ(TextIn(*one, 0, 0), u"first");
    EXPECT_EQ(TextIn(*two, 0, 0), u"second");
    EXPECT_EQ(TextIn(current, 0, 0), u"current");
    EXPECT_EQ(PoolImage(current.stringPool), strings);

    // A refused file: the session keeps the workbook it held.
    WorkbookDoc* held = one->document;
    WriteBytes(u"\\broken.xlsx", "not a zip");
    EXPECT_FALSE(WorkbookOpen(*one, u"\\broken.xlsx"));
    EXPECT_NE(AppErrorPending(), 0);
    TheAppError() = AppError{};
    EXPECT_EQ(one->document, held);
    EXPECT_EQ(TextIn(*one, 0, 0), u"first");
    EXPECT_EQ(&CurrentSession(), &current);
    DeleteSession(one);
    DeleteSession(two);
    EXPECT_EQ(TextIn(current, 0, 0), u"current");
}

}  // namespace
