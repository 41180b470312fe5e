// The task editor: its opening, notes, edit commands, the Occurs texts, and
// how closing it (or another process changing the task) saves the task.
#include "pim/tasks/tests/editor_support.h"
#include "platform/base/text.h"
#include "platform/kernel/locale.h"
#include "platform/stores/access.h"
#include "platform/stores/dbapi.h"
#include "platform/stores/pim_files.h"
#include "platform/stores/poom.h"
#include "platform/user/sip.h"

namespace agendo_test {
namespace {

using namespace agendo;

// The task stored under a subject, loaded into the current task.
bool LoadBySubject(CMainFrame* f, const std::u16string& subject) {
    // Only the tasks the list currently shows are searched, and the first one whose subject
    // matches is loaded. The result is LoadTask's result, or false when no shown task has that
    // subject.
    for (const auto* item : f->m_visible)
        if (item->record.Subject == subject) return f->m_store->LoadTask(item->oid);
    return false;
}

bool PanelUp() {
    // cbSize has to be set before SipGetInfo is called. The panel counts as up only when the call
    // succeeds and SIPF_ON is among the flags.
    SIPINFO info{};
    info.cbSize = sizeof info;
    return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON);
}

TEST_F(EditorTest, ANewTaskOpensWithTheSubjectEditorOnRowZero) {
    // Start() leaves the default interface language in place, so the rows show the Russian
    // counterparts of the English "None" and "Once" that the English test checks.
    Start();
    NewTask();
    ASSERT_NE(editor(), nullptr);
    ASSERT_NE(grid().TextCombo(), nullptr);
    EXPECT_EQ(grid().TextCombo()->Row(), kRowSubject);
    EXPECT_TRUE(PanelUp());
    EXPECT_EQ(grid().GetItemCount(), kTaskRowCount);
    EXPECT_EQ(Row(kRowStart), u"Нет");
    EXPECT_EQ(Row(kRowOccurs), u"Один раз");
}

// The rows, their choices and the wizard's buttons in English; what they
// store is read from either language's texts alike.
class EnglishEditorTest : public EditorTest {
protected:
    // 1033 is the US English locale id. It is set in the constructor so it is already in place
    // when Start() builds the frame.
    EnglishEditorTest() { interfaceLanguage = 1033; }
};

TEST_F(EnglishEditorTest, ANewTasksRowsAndChoicesAreEnglish) {
    Start();
    NewTask();
    EXPECT_EQ(Row(kRowStart), u"None");
    EXPECT_EQ(Row(kRowOccurs), u"Once");
    EXPECT_EQ(Row(kRowPriority), u"Normal");
    EXPECT_EQ(Row(kRowStatus), u"Not Completed");
    // Entry 1 of the five choices is the weekly choice for weekday 1. Committing it stores
    // DayOfWeekMask 2, that is 1 << 1, the bit for weekday 1.
    const std::vector<CString> choices = rows().OccursChoices(grid());
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(choices[1], u"Every " + WeekdayName(1));
    Commit(kRowOccurs, choices[1], 1);
    EXPECT_EQ(CurrentTask().IsRecurring, 1);
    EXPECT_EQ(CurrentTask().DayOfWeekMask, 2);
}

// A due date typed into the picker (2, Right, 20, 2024) is stored, whether
// Enter ends it or the editor is closed while the picker is still up.
TEST_F(EditorTest, ADueDateTypedIntoThePickerIsStored) {
    // The US English user locale fixes the picker's field order as month/day/year, which is why
    // the row reads "2/20/2024".
    nls::SetUserDefault(nls::kEnglishUS);
    Start();
    // The first pass ends the picker with Enter and checks the row's text. The second closes the
    // editor while the picker is still open, so the save has to take the picker's value by itself.
    for (const bool enter : {true, false}) {
        const std::u16string subject = enter ? u"Enter" : u"Closed";
        NewTask();
        TypeSubject(subject.c_str());
        TapRow(kRowDue);
        ASSERT_NE(grid().DateEditor(), nullptr);
        t.Type(u"2");
        t.Key("Right");
        t.Type(u"202024");
        if (enter) {
            t.Key("Enter");
            EXPECT_EQ(grid().DateEditor(), nullptr);
            EXPECT_EQ(Row(kRowDue), u"2/20/2024");
        }
        CloseEditor();
        ASSERT_TRUE(LoadBySubject(frame(), subject));
        const SYSTEMTIME due = CurrentTask().DueDate;
        // The date is packed as yyyymmdd so one comparison checks all three fields: 2024*10000 +
        // 2*100 + 20 = 20240220.
        EXPECT_EQ(due.wYear * 10000 + due.wMonth * 100 + due.wDay, 20240220) << Utf16ToUtf8(subject);
    }
}

TEST_F(EditorTest, AnEmptySubjectStillGivesATask) {
    // Two fixture tasks plus the new task with an empty subject gives the three rows expected
    // after closing.
    Start(Tasks(2));
    NewTask();
    CloseEditor();
    EXPECT_EQ(frame()->m_editorView, nullptr);
    EXPECT_EQ(frame()->m_visible.size(), 3u);
}

TEST_F(EditorTest, NotesAreKeptForNewAndForStoredTasks) {
    Start("task Subject=Stored Body=\"old notes\"\n");
    NewTask();
    TypeSubject(u"Fresh");
    editor()->Notes().SetWindowText(u"new task's notes");
    CloseEditor();
    ASSERT_TRUE(LoadBySubject(frame(), u"Fresh"));
    EXPECT_EQ(CurrentTask().Body, u"new task's notes");

    // The row is looked up by subject because the new "Fresh" task is also in the list, and its
    // position depends on the list's order.
    int stored = -1;
    for (size_t i = 0; i < frame()->m_visible.size(); ++i)
        if (frame()->m_visible[i]->record.Subject == u"Stored") stored = int(i);
    ASSERT_GE(stored, 0);
    EditRow(stored);
    EXPECT_EQ(editor()->NotesText(), u"old notes");
    editor()->Notes().SetWindowText(u"changed notes");
    CloseEditor();
    ASSERT_TRUE(LoadBySubject(frame(), u"Stored"));
    EXPECT_EQ(CurrentTask().Body, u"changed notes");
}

// Every task opened in the editor and closed without an edit is not
// written: its record, its change time with it, stays byte for byte.
TEST_F(EditorTest, ATaskClosedUneditedIsNotWritten) {
    {
        // Tasks as a server's clients make them, through the import a sync shares.
        IPOutlookApp* app = nullptr;
        // COM is initialised before the application object is created. The import then goes
        // through that object, the same path a sync uses.
        CoInitializeEx(nullptr, 0);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                   reinterpret_cast<void**>(&app)),
                  S_OK);
        ASSERT_EQ(app->Logon(nullptr), S_OK);
        pimfiles::ImportReport report;
        EXPECT_EQ(
            pimfiles::ImportText(app, pimfiles::FileKind::Calendar,
                                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nUID:r\r\nSUMMARY:Weekly\r\n"
                                 "DTSTART:20250106T090000\r\nDUE:20250106T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VTODO\r\n"
                                 "BEGIN:VTODO\r\nUID:n\r\nSUMMARY:Noted\r\nDESCRIPTION:one\\ntwo\r\nPRIORITY:1\r\n"
                                 "CATEGORIES:Work\r\nCLASS:PRIVATE\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                                 "END:VCALENDAR\r\n",
                                 &report),
            S_OK)
            << report.error;
        app->Logoff();
        app->Release();
    }
    // Together with the two imported tasks this gives the four records asserted below.
    Start(
        "task Subject=Plain\ntask Subject=Dated Start=2024-01-03 Due=2024-01-04 Reminder=2024-01-02T08:00 "
        "ReminderSet=1 Body=\"a b\"\n");
    // Reads every stored task record's raw bytes in oid order. Because the comparison is byte for
    // byte, a rewrite that only changes the change time still shows up.
    auto images = [] {
        CEGUID store{};
        CEOID oid = 0;
        HANDLE db = CeOpenDatabaseEx(&store, &oid, poom::kTaskDatabase, 0, 0, nullptr);
        std::vector<stores::StoredImage> out;
        uint64_t stamp = 0;
        DWORD error = 0;
        EXPECT_TRUE(stores::ReadAllImagesInOidOrder(db, &out, &stamp, &error));
        CloseHandle(db);
        std::vector<std::string> bytes;
        for (const auto& i : out) bytes.push_back(i.bytes);
        return bytes;
    };
    const std::vector<std::string> before = images();
    ASSERT_EQ(before.size(), 4u);
    // Each of the four rows is opened and closed without an edit, and the store is compared after
    // every close.
    for (int row = 0; row < 4; ++row) {
        EditRow(row);
        ASSERT_NE(editor(), nullptr);
        CloseEditor();
        EXPECT_EQ(images(), before) << "row " << row;
    }
    // An edit is written.
    EditRow(0);
    // This edit shows that images() does see writes, so the equal comparisons above are not equal
    // by accident.
    editor()->Notes().SetWindowText(u"edited");
    CloseEditor();
    EXPECT_NE(images(), before);
}

TEST_F(EditorTest, OpeningOnTheNotesShowsTheNotesEditAndTheInputPanel) {
    Start("task Subject=Card\n");
    // Sets by hand the loaded task, open index and open oid that the card would set.
    // kMsgOpenEditor is then sent with wParam 1, where EditRow sends 0.
    ASSERT_TRUE(frame()->m_store->LoadTask(frame()->m_visible[0]->oid));
    frame()->m_openIndex = 0;
    frame()->m_openOid = frame()->m_visible[0]->oid;
    frame()->SendMessage(kMsgOpenEditor, 1);
    t.PumpUntilIdle();
    ASSERT_NE(editor(), nullptr);
    EXPECT_TRUE(frame()->m_editingExisting);
    EXPECT_TRUE(editor()->OnNotesPage());
    EXPECT_TRUE(editor()->Notes().IsWindowVisible());
    EXPECT_FALSE(grid().IsWindowVisible());
    EXPECT_EQ(::GetFocus(), editor()->Notes().m_hWnd);
    EXPECT_TRUE(PanelUp());
}

// The edit commands' state as the command bar asks for it.
class Probe : public CCmdUI {
public:
    // Keeps the last value passed to Enable. The -1 start value means no update handler called
    // Enable at all.
    void Enable(BOOL on) override { enabled = on; }
    int enabled = -1;
};

int EnabledState(CEntryPropView* view, UINT id) {
    Probe probe;
    probe.m_nID = id;
    // CN_UPDATE_COMMAND_UI asks the view's update handler for the command's state, the same
    // question the command bar asks.
    view->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    return probe.enabled;
}

TEST_F(EditorTest, EditCommandsActOnTheNotesOrAnOpenSubjectEditorOnly) {
    Start();
    NewTask();
    // The same command flips from TRUE to FALSE once the subject editor has reported and closed,
    // then back to TRUE on the notes page.
    EXPECT_EQ(EnabledState(editor(), ID_EDIT_SELECT_ALL), TRUE);  // the subject editor is open
    TypeSubject(u"Read");
    ASSERT_EQ(grid().TextCombo(), nullptr);
    EXPECT_EQ(EnabledState(editor(), ID_EDIT_SELECT_ALL), FALSE);
    editor()->ShowNotesPage();
    EXPECT_EQ(EnabledState(editor(), ID_EDIT_SELECT_ALL), TRUE);
    editor()->Notes().SetWindowText(u"some notes");
    // Sent through the frame, which passes the command on to the open editor. Select all followed
    // by clear must leave the notes empty.
    frame()->OnCmdMsg(ID_EDIT_SELECT_ALL, 0, nullptr, nullptr);
    frame()->OnCmdMsg(ID_EDIT_CLEAR, 0, nullptr, nullptr);
    t.PumpUntilIdle();
    EXPECT_EQ(editor()->NotesText(), u"");
}

TEST(OccursText, NamesTheSimplePatternsAndSendsTheRestToTheWizard) {
    device::ScopedTempDevice dev;
    // Resource lookups are pointed at Agendo's module before any occurrence text is built.
    AfxSetResourceHandle(agendoResourceModule());
    struct Case {
        int type, interval, mask, day, month;
        CString expected;
    };
    // Only single-interval patterns get a name: weekly on exactly one day, monthly on one day, or
    // yearly. Two weekdays (mask 2|8), an interval of 2, or any daily pattern give the wizard text
    // instead.
    const Case cases[] = {
        {olRecursWeekly, 1, 2, 0, 0, u"Every " + WeekdayName(1)},
        {olRecursWeekly, 1, 2 | 8, 0, 0, u"<Edit Pattern...>"},
        {olRecursWeekly, 2, 2, 0, 0, u"<Edit Pattern...>"},
        {olRecursMonthly, 1, 0, 5, 0, u"Day 5 every month"},
        {olRecursMonthly, 2, 0, 5, 0, u"<Edit Pattern...>"},
        {olRecursYearly, 1, 0, 7, 3, u"Every " + MonthName(3) + u" 7"},
        {olRecursDaily, 1, 0, 0, 0, u"<Edit Pattern...>"},
    };
    for (const Case& c : cases) {
        CTaskRecord task;
        task.IsRecurring = 1;
        task.RecurrenceType = c.type;
        task.Interval = c.interval;
        task.DayOfWeekMask = c.mask;
        task.DayOfMonth = c.day;
        task.MonthOfYear = c.month;
        EXPECT_EQ(OccurrenceText(task), c.expected) << c.type << " " << c.mask;
    }
    CTaskRecord once;
    // A record left at its defaults is not recurring and reads "Once".
    EXPECT_EQ(OccurrenceText(once), u"Once");
}

// The frame's handling of a change notification for a task.
void Notify(CMainFrame* f, UINT type, CEOID oid) {
    // The notification lives on the stack and is handed straight to PreTranslateMessage, so it is
    // handled synchronously while it is still valid.
    CENOTIFICATION note{};
    note.dwSize = sizeof note;
    note.uType = type;
    note.oid = oid;
    MSG m{f->m_hWnd, WM_DBNOTIFICATION, 0, reinterpret_cast<LPARAM>(&note), 0, {}};
    f->PreTranslateMessage(&m);
}

// A stored task without a date shows the same no-date text on its date rows
// as a new task of this program does, however the no-date was written: the
// store's own value at midnight (by another program) or a year outside the
// years shown.
TEST_F(EditorTest, AStoredTaskWithoutDatesShowsTheNoDateOfANewTask) {
    Start(
        "task Subject=A\n"
        "task Subject=B Start=1601-01-01 Due=1899-12-31\n"
        "task Subject=C Start=3001-05-05 Due=4501-01-01\n");
    std::vector<std::string> stored;
    // Each stored task's start and due texts are joined with " | " so that one string compares
    // both rows against a new task's.
    for (int row = 0; row < 3; ++row) {
        EditRow(row);
        stored.push_back(Utf16ToUtf8(Row(kRowStart).Str() + u" | " + Row(kRowDue).Str()));
        CloseEditor();
    }
    NewTask();
    const std::string none = Utf16ToUtf8(Row(kRowStart).Str() + u" | " + Row(kRowDue).Str());
    for (const std::string& rows : stored) EXPECT_EQ(rows, none);
    EXPECT_TRUE(ShowsNoDate(Row(kRowStart)));
}

TEST_F(EditorTest, ANotificationForAnotherTaskChangesNothing) {
    Start("task Subject=One\ntask Subject=Two\n");
    EditRow(0);
    // The change is reported for row 1's task while row 0's task is in the editor, so the editor
    // must stay open.
    Notify(frame(), DB_CEOID_CHANGED, frame()->m_visible[1]->oid);
    EXPECT_NE(editor(), nullptr);
}

TEST_F(EditorTest, ANotificationForTheEditedTaskClosesTheWizardThenTheEditorAndSaves) {
    Start("task Subject=One\ntask Subject=Two\n");
    EditRow(0);
    // The subject edit is committed before the wizard opens, so the save caused by the
    // notification has to carry it through.
    Commit(kRowSubject, u"One, edited", -1, kGridTextComboId);
    editor()->SendMessage(kMsgOpenWizard, kRowOccurs);
    t.PumpUntilIdle();
    ASSERT_TRUE(editor()->WizardOpen());
    Notify(frame(), DB_CEOID_CHANGED, frame()->m_openOid);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_editorView, nullptr);
    EXPECT_EQ(Subjects(), (std::vector<std::u16string>{u"One, edited", u"Two"}));
}

TEST_F(EditorTest, ANotificationForADeletedTaskClosesTheEditorAndSavesNothing) {
    Start("task Subject=One\ntask Subject=Two\n");
    EditRow(0);
    // The oid is kept before the editor closes, because closing the editor clears the frame's open
    // oid.
    const CEOID oid = frame()->m_openOid;
    Commit(kRowSubject, u"Lost", -1, kGridTextComboId);
    // The task is removed from the store directly, ahead of the notification, just as another
    // program would remove it.
    ASSERT_TRUE(frame()->m_store->DeleteTask(oid));
    Notify(frame(), DB_CEOID_RECORD_DELETED, oid);
    t.PumpUntilIdle();
    EXPECT_EQ(frame()->m_editorView, nullptr);
    // The list is read again so that Subjects() reflects the store and shows that the "Lost" edit
    // was never written.
    frame()->RefreshTasks();
    EXPECT_EQ(Subjects(), std::vector<std::u16string>{u"Two"});
}

}  // namespace
}  // namespace agendo_test
