// Agendo following what other programs do to the task store: the list read
// again in place (its filter, order, selection and top row kept), a restore
// that gives every task a new id, and taps on rows whose tasks went before
// the list heard of it.
#include "pim/tasks/tests/frame_support.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "pim/common/item_find.h"
#include "pim/common/poom_session.h"
#include "pim/tasks/res/ids.h"
#include "platform/base/text.h"
#include "platform/classlib/wnd.h"
#include "platform/stores/batch.h"

namespace {

using agendo_test::FrameTest;

// Another program on the same store: its own application object, its own
// handles.
class OtherProgram {
public:
    OtherProgram() {
        const pim::FolderRequest folders[] = {{olFolderTasks, true, true}};
        EXPECT_TRUE(session_.Open(nullptr, pim::StoreTexts{}, folders));
    }
    ITask* Find(CEOID oid) { return pim::FindItemAs<ITask>(session_.Items(0), oid, IID_ITask); }
    void Rename(CEOID oid, const std::u16string& subject) {
        ITask* task = Find(oid);
        ASSERT_NE(task, nullptr);
        BSTR s = SysAllocStringLen(subject.data(), UINT(subject.size()));
        task->put_Subject(s);
        SysFreeString(s);
        EXPECT_EQ(task->Save(), S_OK);
        task->Release();
    }
    void Delete(CEOID oid) {
        ITask* task = Find(oid);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->Delete(), S_OK);
        task->Release();
    }
    void Add(const std::u16string& subject, bool complete = false) {
        IDispatch* item = nullptr;
        ASSERT_EQ(session_.App()->CreateItem(olTaskItem, &item), S_OK);
        ITask* task = nullptr;
        item->QueryInterface(IID_ITask, reinterpret_cast<void**>(&task));
        item->Release();
        ASSERT_NE(task, nullptr);
        BSTR s = SysAllocStringLen(subject.data(), UINT(subject.size()));
        task->put_Subject(s);
        SysFreeString(s);
        task->put_Complete(complete ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(task->Save(), S_OK);
        task->Release();
    }

private:
    pim::PoomSession session_;
};

class FollowTest : public FrameTest {
protected:
    // Handles messages (the program's loop's way) until `done` holds,
    // waiting on the queue for what the store's watch posts; false after
    // ten seconds of real time, so a regression cannot hang the run.
    bool PumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            MSG m;
            if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                WaitMessage();
                continue;
            }
            if (AfxPreTranslateMessage(&m)) continue;
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        t.PumpUntilIdle();
        return true;
    }
    bool Shows(const std::u16string& subject) {
        const auto s = Subjects();
        return std::find(s.begin(), s.end(), subject) != s.end();
    }
    CEOID OidOf(const std::u16string& subject) {
        for (const auto* item : frame()->m_visible)
            if (item->record.Subject == subject) return item->oid;
        return 0;
    }
    std::u16string RowSubject(int row) {
        return row >= 0 && size_t(row) < frame()->m_visible.size() ? frame()->m_visible[size_t(row)]->record.Subject
                                                                   : u"";
    }
    std::vector<int> Selected() { return list().SelectedRows(); }
    static std::u16string Name(int i) {
        std::u16string s = u"Task ";
        s += char16_t(u'0' + i / 10);
        s += char16_t(u'0' + i % 10);
        return s;
    }
};

TEST_F(FollowTest, AnotherProgramsAddsDeletesAndRenamesShowWithTheSelectionAndTopRowKept) {
    std::string fixture;
    for (int i = 0; i < 40; ++i) fixture += "task Subject=\"" + Utf16ToUtf8(Name(i)) + "\"\n";
    Start(fixture);
    ListView_Scroll(list().m_hWnd, 0, 20 * agendo::kRowHeight);
    ASSERT_EQ(ListView_GetTopIndex(list().m_hWnd), 20);
    list().SetItemState(25, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);

    OtherProgram other;
    other.Add(u"Task 01a");
    other.Add(u"Task 02a");
    other.Delete(OidOf(u"Task 30"));
    other.Rename(OidOf(u"Task 35"), u"Aaa renamed");
    ASSERT_TRUE(PumpUntil([&] { return Shows(u"Aaa renamed") && Shows(u"Task 02a") && !Shows(u"Task 30"); }));
    EXPECT_EQ(Subjects().size(), 41u);
    EXPECT_FALSE(Shows(u"Task 35"));
    EXPECT_EQ(list().GetItemCount(), 41);
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(RowSubject(Selected()[0])), "Task 25");
    EXPECT_EQ(Utf16ToUtf8(RowSubject(ListView_GetTopIndex(list().m_hWnd))), "Task 20");
    // A tap on a row now opens that row's task.
    const POINT p = RowPoint(Selected()[0], 100);
    t.Tap(p.x, p.y);
    EXPECT_EQ(agendo::CurrentTask().Subject, u"Task 25");
}

TEST_F(FollowTest, TheFilterAndTheOrderShownAreKept) {
    Start("task Subject=Alpha\ntask Subject=Beta\ntask Subject=Done Complete=1\n");
    t.Command(ID_FILTER_OPEN);
    frame()->m_headerBar.Choose(agendo::kSortSubject);  // the same sort again: descending
    t.PumpUntilIdle();
    ASSERT_EQ(Subjects(), (std::vector<std::u16string>{u"Beta", u"Alpha"}));
    OtherProgram other;
    other.Add(u"Gamma");
    other.Add(u"Also done", true);
    ASSERT_TRUE(PumpUntil([&] { return Shows(u"Gamma"); }));
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Gamma", u"Beta", u"Alpha"}));
}

// A restore empties the database and writes every task again with a new id,
// in one batch: far more changes than are looked at one by one.
TEST_F(FollowTest, ARestoreThatGivesEveryTaskANewIdIsShownWhole) {
    std::string fixture;
    for (int i = 0; i < 70; ++i) fixture += "task Subject=\"" + Utf16ToUtf8(Name(i)) + "\"\n";
    Start(fixture);
    const std::vector<std::u16string> before = Subjects();
    const CEOID firstBefore = frame()->m_visible[5]->oid;
    {
        OtherProgram other;
        stores::ObjectStoreBatch batch;
        for (const std::u16string& subject : before) other.Delete(OidOf(subject));
        for (const std::u16string& subject : before) other.Add(subject);
        ASSERT_TRUE(batch.Commit());
    }
    ASSERT_TRUE(
        PumpUntil([&] { return frame()->m_visible.size() == 70 && frame()->m_visible[5]->oid != firstBefore; }));
    EXPECT_EQ(Subjects(), before);
    EXPECT_EQ(list().GetItemCount(), 70);
    const POINT p = RowPoint(5, 100);
    t.Tap(p.x, p.y);
    EXPECT_NE(frame()->m_cardView, nullptr);
    EXPECT_EQ(agendo::CurrentTask().Subject, Name(5));
}

// The pen on a row whose task another program took away before the list
// heard of it: the check cell stores nothing and the row opens no card; the
// list then shows the store.
TEST_F(FollowTest, ATapOnARowWhoseTaskWentShowsTheStore) {
    Start("task Subject=Alpha\ntask Subject=Beta\ntask Subject=Gamma\n");
    OtherProgram other;
    other.Delete(OidOf(u"Beta"));
    // Straight to the frame, before the notification is handled.
    list().SetCheck(1, TRUE);
    frame()->SendMessage(agendo::kMsgToggleComplete, 1);
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Alpha", u"Gamma"}));
    EXPECT_FALSE(list().GetCheck(1));
    other.Delete(OidOf(u"Gamma"));
    frame()->SendMessage(agendo::kMsgOpenCard, 1);
    EXPECT_EQ(frame()->m_cardView, nullptr);
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"Alpha"});
    EXPECT_EQ(frame()->m_openIndex, -1);
}

// The card of a task another program deletes goes, back to the list without
// it; the card of a task another program changes, or of one that stays, stays.
TEST_F(FollowTest, TheCardOfATaskAnotherProgramDeletesCloses) {
    Start("task Subject=Alpha\ntask Subject=Beta\ntask Subject=Gamma\n");
    OtherProgram other;
    frame()->SendMessage(agendo::kMsgOpenCard, 1);
    ASSERT_NE(frame()->m_cardView, nullptr);
    other.Rename(OidOf(u"Gamma"), u"Gamma, renamed");
    EXPECT_TRUE(PumpUntil([&] { return Shows(u"Gamma, renamed"); }));
    EXPECT_NE(frame()->m_cardView, nullptr);
    other.Delete(OidOf(u"Beta"));
    EXPECT_TRUE(PumpUntil([&] { return frame()->m_cardView == nullptr; })) << "the card of a deleted task stays";
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"Alpha", u"Gamma, renamed"}));
    EXPECT_EQ(frame()->m_openOid, CEOID(0));
}

}  // namespace
