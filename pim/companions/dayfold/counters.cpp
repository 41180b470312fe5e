/*
 * Counts the today screen's items. CPimCounter opens an object model session on the tasks and
 * calendar folders once, when it is built. Each Count then walks both folders, counting tasks not
 * complete and appointments starting on today's local date. CMailCounter opens the message store
 * for a single look, walks its folders counting the inbox and outbox messages, and closes the
 * store before returning.
 */
#include "pim/companions/dayfold/counters.h"

#include <cassert>
#include <string>

#include "platform/classlib/app.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/debug.h"
#include "platform/kernel/timeconv.h"
#include "platform/stores/msgstore.h"
#include "platform/user/user.h"

namespace dayfold {
namespace {

constexpr pim::StoreTexts kTexts{
    u"Failure registering POOM dll",
    u"Error in call to CoInitializeEx",
    u"Error in call to CoCreateInstance",
    nullptr,  // a failed logon stops silently
    u"Failure to obtain Tasks folder.",
};
// Tasks, calendar and tasks again, each with its items.
constexpr pim::FolderRequest kFolders[] = {{olFolderTasks}, {olFolderCalendar}, {olFolderTasks}};
// Indexes into kFolders; the second tasks request at index 2 is opened but never read in this
// file.
enum : size_t { kTaskFolder = 0, kCalendarFolder = 1 };

// Asks item for T; gives null when item is null or the interface is not given. The caller releases
// what it gets, and releases the item separately.
template <class T>
T* As(IDispatch* item, const IID& iid) {
    T* p = nullptr;
    if (item) item->QueryInterface(iid, reinterpret_cast<void**>(&p));
    return p;
}

}  // namespace

// The session is opened only here, so a failed opening is not retried: usable() stays false and
// Count leaves every count at 0.
CPimCounter::CPimCounter(HWND frame) { m_session.Open(frame, kTexts, kFolders, pim::RegisterOptions{true, u"FALSE"}); }

CPimCounter::~CPimCounter() { m_session.Close(); }

int CPimCounter::Count() {
    // Zeroed first, so an unusable counter or a folder whose count cannot be read yields 0.
    m_tasks = m_activeTasks = m_appointments = m_todayAppointments = 0;
    if (!usable()) return 1;
    IPOutlookItemCollection* tasks = m_session.Items(kTaskFolder);
    IPOutlookItemCollection* calendar = m_session.Items(kCalendarFolder);
    if (tasks) tasks->get_Count(&m_tasks);
    if (calendar) calendar->get_Count(&m_appointments);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Collections are indexed from 1 up to their count inclusive; an item that fails to load is
    // skipped and not counted.
    for (int i = 1; calendar && i <= m_appointments; ++i) {
        IDispatch* item = nullptr;
        if (FAILED(calendar->Item(i, &item)) || !item) continue;
        if (IAppointment* a = As<IAppointment>(item, IID_IAppointment)) {
            DATE start = 0;
            SYSTEMTIME at{};
            // Today means the same year, month and day as the local clock, so a start at 23:59
            // today counts and one at 00:00 tomorrow does not.
            if (SUCCEEDED(a->get_Start(&start)) && VariantTimeToSystemTime(start, &at) && at.wYear == now.wYear &&
                at.wMonth == now.wMonth && at.wDay == now.wDay)
                ++m_todayAppointments;
            a->Release();
        }
        item->Release();
    }
    for (int i = 1; tasks && i <= m_tasks; ++i) {
        IDispatch* item = nullptr;
        if (FAILED(tasks->Item(i, &item)) || !item) continue;
        if (ITask* t = As<ITask>(item, IID_ITask)) {
            VARIANT_BOOL complete = VARIANT_FALSE;
            // A task whose Complete value cannot be read is not counted as active.
            if (SUCCEEDED(t->get_Complete(&complete)) && !complete) ++m_activeTasks;
            t->Release();
        }
        item->Release();
    }
    // Each counted among the items the folders said they hold.
    assert(m_activeTasks <= m_tasks && m_todayAppointments <= m_appointments);
    return 1;
}

void CMailCounter::Count() {
    m_inbox = m_outbox = 0;
    // On failure m_store is set to null and both counts stay 0.
    if (!MsgOpenStore(&m_store, 1)) {
        // Said once for the program's life, not at every look (every 4 s).
        static bool said = false;
        if (!said) {
            CModalScope box;  // a close waits for the answer
            MessageBoxW(nullptr, u"false", u"", MB_OK);
        }
        // Set after the first box, so every later failing look stays silent.
        said = true;
        m_store = nullptr;
        return;  // nothing to walk, nothing to close
    }
    LONG folder = 0;
    // A walk ends when the id turns negative; the store sets it so on every failure.
    for (int steps = 0; folder >= 0 && steps < 1024; ++steps) {
        // The call moves folder on, so the messages are looked up under the id it had before the
        // call.
        const LONG remembered = folder;
        WCHAR name[256] = {};
        int length = 255;
        if (MsgNextFolder(m_store, &folder, &length, name) == 1) {
            MSGRECORD record{};
            record.cbSize = sizeof record;
            record.folderId = remembered;
            // Messages of other folders are still walked, but nothing is counted for them.
            int* counted = remembered == MSGFOLDER_INBOX    ? &m_inbox
                           : remembered == MSGFOLDER_OUTBOX ? &m_outbox
                                                            : nullptr;
            // The first record is freed before it is counted and each later one after, so every
            // record read is freed.
            if (MsgFirstMessage(m_store, &record)) {
                MsgFreeRecord(&record);
                if (counted) ++*counted;
                while (MsgNextMessage(m_store, &record)) {
                    if (counted) ++*counted;
                    MsgFreeRecord(&record);
                }
            }
        } else {
            WCHAR text[512] = {};
            DWORD code = 0;
            // The store's last error text goes to the debug output, and the walk goes on.
            MsgLastError(m_store, text, 512, &code);
            OutputDebugStringW((u"ERROR: " + std::u16string(text) + u"\n").c_str());
        }
    }
    MsgCloseStore(m_store);
    m_store = nullptr;
}

}  // namespace dayfold
