// Two workbooks open in one process, each in a session of its own: each
// recalculates its formulas and undoes its commands without touching the
// other's cells, texts, chain or history, and without either being made
// current.
#include <string>

#include "command_fixture.h"
#include "engine/edit/context.h"
#include "engine/model/session.h"

namespace {

class SessionTest : public CommandTest {
protected:
    // Types into the first sheet of a session's workbook, current or not, as
    // an undoable entry of its history.
    static void TypeIn(Session& session, const char* cell, const char16_t* text) {
        int column, row;
        ParseA1(cell, column, row);
        ClearAppError();
        const WorkbookDoc& book = *session.document;
        const CellStyle& style = StyleAt(book.styles, SheetCellStyle(*book.sheets[0], column, row));
        ASSERT_TRUE(RecordCellEntry(UndoHistoryOf(session), column, row, text, style)) << cell;
    }
    static const CellValue& ValueOf(const Session& session, const char* cell) {
        static const CellValue kEmpty;
        int column, row;
        ParseA1(cell, column, row);
        const CellValue* v = SheetCellResultPtr(*session.document->sheets[0], column, row);
        return v ? *v : kEmpty;
    }
    static double NumberOf(const Session& session, const char* cell) { return ValueOf(session, cell).Number(); }
    static std::u16string TextOf(const Session& session, const char* cell) {
        return ValueText(session, ValueOf(session, cell));
    }
};

// Two workbooks side by side, typed into, recalculated and undone each
// through its own session while the first stays current throughout.
TEST_F(SessionTest, TwoWorkbooksRecalculateAndUndoEachOnTheirOwn) {
    Session& first = CurrentSession();
    TypeIn(first, "A1", u"2");
    TypeIn(first, "B1", u"=A1*10");
    TypeIn(first, "C1", u"first");

    Session* second = NewSession();
    EXPECT_EQ(second->document, nullptr);
    EXPECT_EQ(UndoHistoryOf(*second).entries.size, 0);
    WorkbookNew(*NewWorkbookDoc(*second), 1);
    TypeIn(*second, "A1", u"5");
    TypeIn(*second, "B1", u"=A1+1");
    TypeIn(*second, "C1", u"second");
    TypeIn(*second, "A1", u"7");
    EXPECT_EQ(NumberOf(*second, "B1"), 8);
    EXPECT_EQ(&CurrentSession(), &first);

    EXPECT_EQ(NumberOf(first, "A1"), 2);
    EXPECT_EQ(NumberOf(first, "B1"), 20);
    EXPECT_EQ(TextOf(first, "C1"), u"first");
    EXPECT_EQ(RecalcChainLength(first.chain), 1);
    EXPECT_EQ(UndoHistoryOf(first).entries.size, 3);
    TypeIn(first, "A1", u"3");
    EXPECT_EQ(NumberOf(first, "B1"), 30);
    UndoRun(UndoHistoryOf(first));
    EXPECT_EQ(NumberOf(first, "B1"), 20);

    EXPECT_EQ(UndoHistoryOf(*second).entries.size, 4);
    UndoRun(UndoHistoryOf(*second));
    EXPECT_EQ(NumberOf(*second, "A1"), 5);
    EXPECT_EQ(NumberOf(*second, "B1"), 6);
    EXPECT_EQ(TextOf(*second, "C1"), u"second");
    RedoRun(UndoHistoryOf(*second));
    EXPECT_EQ(NumberOf(*second, "B1"), 8);
    // A recalculation of the one not current reads its own cells and texts.
    TypeIn(*second, "D1", u"=C1&A1");
    EXPECT_EQ(TextOf(*second, "D1"), u"second7");
    RecalcSession(*second);
    EXPECT_EQ(TextOf(*second, "D1"), u"second7");
    EXPECT_EQ(&CurrentSession(), &first);

    EXPECT_EQ(NumberOf(first, "A1"), 2);
    EXPECT_EQ(UndoDescription(UndoHistoryOf(first)), std::u16string(u"Typing in C1"));
    DeleteSession(second);
    // Deleting the second released nothing of the first.
    EXPECT_EQ(TextOf(first, "C1"), u"first");
    TypeIn(first, "A1", u"4");
    EXPECT_EQ(NumberOf(first, "B1"), 40);
    UndoRun(UndoHistoryOf(first));
    UndoRun(UndoHistoryOf(first));
    EXPECT_EQ(ValueOf(first, "C1").Type(), kValueEmpty);
}

// Swapping hands each holder the other's workbook with everything of it.
TEST_F(SessionTest, SwappedSessionsKeepTheirChainsAndHistories) {
    Session& first = CurrentSession();
    TypeIn(first, "A1", u"1");
    TypeIn(first, "B1", u"=A1*2");
    Session* second = NewSession();
    WorkbookNew(*NewWorkbookDoc(*second), 1);
    TypeIn(*second, "A1", u"10");
    TypeIn(*second, "B1", u"=A1+5");
    TypeIn(*second, "C1", u"=B1+1");

    SwapSessions(first, *second);
    EXPECT_EQ(RecalcChainLength(first.chain), 2);
    TypeIn(first, "A1", u"20");
    EXPECT_EQ(NumberOf(first, "C1"), 26);
    UndoRun(UndoHistoryOf(first));
    EXPECT_EQ(NumberOf(first, "C1"), 16);
    EXPECT_EQ(UndoHistoryOf(first).entries.size, 4);

    EXPECT_EQ(RecalcChainLength(second->chain), 1);
    TypeIn(*second, "A1", u"3");
    EXPECT_EQ(NumberOf(*second, "B1"), 6);
    EXPECT_EQ(&CurrentSession(), &first);
    DeleteSession(second);
    EXPECT_EQ(NumberOf(first, "C1"), 16);
    // The fixture's own pointers follow the workbook the first session holds now.
    doc = first.document;
    sheet = doc->sheets[0];
}

// A history's programs run on the history's session, whichever is current:
// undoing in a workbook that is not in front changes that workbook alone.
TEST_F(SessionTest, AnUndoRunsOnItsHistorysSessionWhileAnotherIsCurrent) {
    Session& first = CurrentSession();
    TypeIn(first, "A1", u"1");
    Session* second = NewSession();
    WorkbookNew(*NewWorkbookDoc(*second), 1);
    TypeIn(*second, "A1", u"10");
    TypeIn(*second, "A1", u"20");
    UndoHistory& secondHistory = UndoHistoryOf(*second);

    UndoRun(secondHistory);
    EXPECT_EQ(NumberOf(first, "A1"), 1);
    EXPECT_EQ(UndoHistoryOf(first).entries.size, 1);
    EXPECT_EQ(NumberOf(*second, "A1"), 10);
    RedoRun(secondHistory);
    EXPECT_EQ(NumberOf(first, "A1"), 1);
    EXPECT_EQ(NumberOf(*second, "A1"), 20);
    EXPECT_EQ(&CurrentSession(), &first);
    DeleteSession(second);
}

}  // namespace
