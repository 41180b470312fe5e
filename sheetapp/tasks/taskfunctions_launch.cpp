// Task functions that reach outside the workbook: a sound played through the
// platform, a program started, an address opened. Programs start with an
// argument vector, never through a shell. A task that came with an opened
// workbook starts a program or opens an address only after the user agreed,
// asked once for that workbook; the user's own tasks need no leave.
#include <string>
#include <string_view>

#include "engine/formula/functions/args.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "platform/base/text.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "platform/user/sound.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/settings.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/tasks/taskfunctions_launch.h"
#include "sheetapp/tasks/taskfunctions_shared.h"

namespace {

// The message box's text column, a little narrower than it is, and the
// lines of it a program with its parameters may take: the question shows
// what would start whole, or is not asked at all.
constexpr int kQuestionColumn = 150;
constexpr int kShownLinesMax = 6;

// `text` with a line break inside every word too wide for the question's
// column (the box wraps at blanks only), and the lines it takes; the
// characters themselves stay as they are.
std::u16string WrappedForQuestion(std::u16string_view text, int* lines) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    std::u16string out;
    size_t runStart = 0;  // where the current unbroken run begins in `out`
    for (char16_t c : text) {
        if (c == u' ' || c == u'\n') {
            out += c;
            runStart = out.size();
            continue;
        }
        SIZE size{};
        const std::u16string run = out.substr(runStart) + c;
        GetTextExtentPoint32W(dc, run.c_str(), int(run.size()), &size);
        if (size.cx > kQuestionColumn && out.size() > runStart) {
            out += u'\n';
            runStart = out.size();
        }
        out += c;
    }
    RECT r{0, 0, kQuestionColumn, 0};
    DrawTextW(dc, out.c_str(), int(out.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    *lines = metrics.tmHeight > 0 ? int(r.bottom / metrics.tmHeight) : 0;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return out;
}

// The settings say the tasks of opened workbooks may start programs without
// asking.
bool LaunchAlwaysAllowed() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, value = 0, size = sizeof value;
    const bool allowed = RegQueryValueExW(key, kTaskLaunchAllowedValue, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                          &size) == ERROR_SUCCESS &&
                         type == REG_DWORD && size == sizeof value && value != 0;
    RegCloseKey(key);
    return allowed;
}

// Whether the running task may start `what` (a program with its parameters,
// or an address; `question` says which). Asked at the first such start of a
// task of the opened file, the answer holds for the rest of the workbook's
// life.
bool MayLaunch(View& view, UINT question, std::u16string_view what) {
    BookWindow& book = BookOf(view);
    if (!FileTaskRunning() || LaunchAlwaysAllowed()) return true;
    using Consent = WorkbookDoc::FileTaskConsent;
    if (book.doc->fileTaskLaunchConsent == Consent::NotAsked) {
        int lines = 0;
        const std::u16string shown = WrappedForQuestion(what, &lines);
        // What cannot be shown whole cannot be agreed to.
        if (lines > kShownLinesMax) return false;
        BringViewUpToDate(view);
        const std::u16string text = FormatW(LoadAppString(question).c_str(), shown.c_str());
        const int answer =
            MessageBoxW(book.hwndMain, text.c_str(), kProgramTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // While a task runs its workbook stays (WorkbookMayBeReplaced).
        if (!book.doc) return false;
        book.doc->fileTaskLaunchConsent = answer == IDYES ? Consent::Granted : Consent::Refused;
    }
    return book.doc->fileTaskLaunchConsent == Consent::Granted;
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
    return text;
}

// The address to open, or empty when it is none the tasks may open: web
// pages and mail addresses only. An address without a scheme
// ("www.example.org") is taken as a web page.
std::u16string WebAddress(std::u16string_view page) {
    page = Trimmed(page);
    const size_t colon = page.find(u':');
    const size_t slash = page.find(u'/');
    if (page.empty()) return {};
    if (colon == std::u16string_view::npos || (slash != std::u16string_view::npos && slash < colon))
        return u"http://" + std::u16string(page);
    const std::u16string scheme(page.substr(0, colon));
    for (const char16_t* allowed : {u"http", u"https", u"mailto"})
        if (_wcsicmp(scheme.c_str(), allowed) == 0) return std::u16string(page);
    return {};
}

}  // namespace

void TaskPlaySound(View&) {
    if (EvalArgCount() < 1) {
        // Stops whatever sound plays.
        PlaySoundW(nullptr, nullptr, 0);
        PushEmpty();
        return;
    }
    PoppedText file;
    if (!EvalFlushError()) return;
    // The file is only read, by the platform's player; the task goes on at once.
    PlaySoundW(file.CStr(), nullptr, SND_FILENAME | SND_ASYNC);
    PushEmpty();
}

void TaskRunApp(View& view) {
    const bool withParameters = EvalArgCount() >= 2;
    std::u16string parameters;
    if (withParameters) {
        PoppedText given;
        parameters = given.View();
    }
    PoppedText program;
    if (!EvalFlushError()) return;
    std::u16string shown(program.View());
    if (!parameters.empty()) shown += u" " + parameters;
    bool started = false;
    // Without a name there is nothing to start, and nothing to ask about.
    if (!program.View().empty() && MayLaunch(view, IDS_TASK_LAUNCH_PROGRAM, shown)) {
        // The parameters are the command line the program is handed, as they
        // stand; the platform starts it with an argument vector.
        PROCESS_INFORMATION info{};
        if (CreateProcessW(program.CStr(), withParameters ? parameters.c_str() : nullptr, nullptr, nullptr, FALSE, 0,
                           nullptr, nullptr, nullptr, &info)) {
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
            started = true;
        }
    }
    EvalPushBool(started);
}

void TaskIBrowser(View& view) {
    // The table lets a call give two arguments; the page is the last one.
    PoppedText page;
    if (EvalArgCount() >= 2) EvalDrop(EvalArgCount() - 1);
    if (!EvalFlushError()) return;
    const std::u16string address = WebAddress(page.View());
    bool opened = false;
    if (!address.empty() && MayLaunch(view, IDS_TASK_LAUNCH_ADDRESS, address)) opened = process::OpenAddress(address);
    EvalPushBool(opened);
}
