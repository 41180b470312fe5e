// Two workbooks open in one process, each in a session of its own: each
// recalculates its formulas and undoes its commands without touching the
// other's cells, texts, chain or history.
#include <string>

#include "command_fixture.h"
#include "engine/edit/context.h"
#include "engine/model/session.h"

namespace {

class SessionTest : public CommandTest {
protected:
    // Makes `session` current with its workbook's first sheet as the one the
    // helpers type into.
    void Enter(Session& session) {
        SwitchSession(session);
        doc = CurrentSession().document;
        sheet = doc->sheets[0];
    }
    std::u16string TextIn(const char* cell) { return ValueText(ValueAt(cell)); }
};

TEST_F(SessionTest, TwoWorkbooksRecalculateAndUndoEachOnTheirOwn) {
    Session& first = CurrentSession();
    Type("A1", u"2");
    Type("B1", u"=A1*10");
    Type("C1", u"first");

    Session* second = NewSession();
    SwitchSession(*second);
    EXPECT_EQ(CurrentSession().document, nullptr);
    EXPECT_EQ(History().entries.size, 0);
    WorkbookNew(*NewWorkbookDoc(), 1);
    Enter(*second);
    Type("A1", u"5");
    Type("B1", u"=A1+1");
    Type("C1", u"second");
    Type("A1", u"7");
    EXPECT_EQ(NumberIn("B1"), 8);

    Enter(first);
    EXPECT_EQ(NumberIn("A1"), 2);
    EXPECT_EQ(NumberIn("B1"), 20);
    EXPECT_EQ(TextIn("C1"), u"first");
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    EXPECT_EQ(History().entries.size, 3);
    Type("A1", u"3");
    EXPECT_EQ(NumberIn("B1"), 30);
    UndoRun(History());
    EXPECT_EQ(NumberIn("B1"), 20);

    Enter(*second);
    EXPECT_EQ(History().entries.size, 4);
    UndoRun(History());
    EXPECT_EQ(NumberIn("A1"), 5);
    EXPECT_EQ(NumberIn("B1"), 6);
    EXPECT_EQ(TextIn("C1"), u"second");
    RedoRun(History());
    EXPECT_EQ(NumberIn("B1"), 8);

    Enter(first);
    EXPECT_EQ(NumberIn("A1"), 2);
    EXPECT_EQ(UndoDescription(History()), std::u16string(u"Typing in C1"));
    DeleteSession(second);
    // Deleting the second released nothing of the first.
    EXPECT_EQ(TextIn("C1"), u"first");
    Type("A1", u"4");
    EXPECT_EQ(NumberIn("B1"), 40);
    UndoRun(History());
    UndoRun(History());
    EXPECT_EQ(ValueAt("C1").Type(), kValueEmpty);
}

// Swapping hands each holder the other's workbook with everything of it.
TEST_F(SessionTest, SwappedSessionsKeepTheirChainsAndHistories) {
    Session& first = CurrentSession();
    Type("A1", u"1");
    Type("B1", u"=A1*2");
    Session* second = NewSession();
    SwitchSession(*second);
    WorkbookNew(*NewWorkbookDoc(), 1);
    Enter(*second);
    Type("A1", u"10");
    Type("B1", u"=A1+5");
    Type("C1", u"=B1+1");

    SwitchSession(first);
    SwapSessions(first, *second);
    Enter(first);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 2);
    Type("A1", u"20");
    EXPECT_EQ(NumberIn("C1"), 26);
    UndoRun(History());
    EXPECT_EQ(NumberIn("C1"), 16);
    EXPECT_EQ(History().entries.size, 4);

    Enter(*second);
    EXPECT_EQ(RecalcChainLength(CurrentSession().chain), 1);
    Type("A1", u"3");
    EXPECT_EQ(NumberIn("B1"), 6);
    Enter(first);
    DeleteSession(second);
    EXPECT_EQ(NumberIn("C1"), 16);
}

// A history's programs run on the history's session, whichever is current:
// undoing in a workbook that is not in front changes that workbook alone.
TEST_F(SessionTest, AnUndoRunsOnItsHistorysSessionWhileAnotherIsCurrent) {
    Session& first = CurrentSession();
    Type("A1", u"1");
    Session* second = NewSession();
    SwitchSession(*second);
    WorkbookNew(*NewWorkbookDoc(), 1);
    Enter(*second);
    Type("A1", u"10");
    Type("A1", u"20");
    UndoHistory& secondHistory = History();

    Enter(first);
    UndoRun(secondHistory);
    EXPECT_EQ(NumberIn("A1"), 1);
    EXPECT_EQ(History().entries.size, 1);
    Enter(*second);
    EXPECT_EQ(NumberIn("A1"), 10);
    Enter(first);
    RedoRun(secondHistory);
    EXPECT_EQ(NumberIn("A1"), 1);
    Enter(*second);
    EXPECT_EQ(NumberIn("A1"), 20);
    Enter(first);
    DeleteSession(second);
}

}  // namespace
