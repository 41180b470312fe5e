// The values the wizard's pages share: the working dates, the numbers in
// their boxes, the weekday list's masks and the spans of occurrences.
#include "pim/tasks/editor/pattern_pages.h"

#include <algorithm>
#include <cstdint>

#include "pim/tasks/store/task_record.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {

namespace {

constexpr int kAnyDayMask = 127, kWeekdaysMask = 62, kWeekendMask = 65;
constexpr int kFirstSingleDayEntry = 3;
// More digits than any box's number needs; a longer run is cut, never overflows.
constexpr int kMaxDigits = 6;
// Beyond any date the calendar holds.
constexpr int64_t kMaxSpanDays = 4'000'000;

}  // namespace

COleDateTime& WizardStart() {
    static COleDateTime start;
    return start;
}

COleDateTime& WizardDue() {
    static COleDateTime due;
    return due;
}

int BoxNumber(CWnd* box) {
    if (!box) return 0;
    CString text;
    box->GetWindowText(text);
    text.Trim();
    int n = 0;
    for (int i = 0; i < text.GetLength() && i < kMaxDigits && text[i] >= u'0' && text[i] <= u'9'; ++i)
        n = n * 10 + (text[i] - u'0');
    return n;
}

void ShowBoxNumber(CWnd* box, int n) {
    if (!box) return;
    CString text;
    text.Format(u"%d", n);
    const int at = int(box->SendMessage(CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.GetString())));
    box->SendMessage(CB_SETCURSEL, WPARAM(at));
    if (at < 0) box->SetWindowText(text);
}

void SelectEntry(CWnd* box, int entry) {
    if (!box) return;
    const int count = int(box->SendMessage(CB_GETCOUNT));
    box->SendMessage(CB_SETCURSEL, WPARAM(entry >= 0 && entry < count ? entry : -1));
}

int SelectedEntry(CWnd* box) { return box ? int(box->SendMessage(CB_GETCURSEL)) : -1; }

CString EntryText(CWnd* box, int entry) {
    if (!box) return CString();
    const int length = int(box->SendMessage(CB_GETLBTEXTLEN, WPARAM(entry)));
    if (length <= 0) return CString();
    std::u16string text(size_t(length) + 1, u'\0');
    box->SendMessage(CB_GETLBTEXT, WPARAM(entry), reinterpret_cast<LPARAM>(text.data()));
    text.resize(size_t(length));
    return CString(text);
}

COleDateTime PickerDate(CWnd* picker) {
    SYSTEMTIME st{};
    if (!picker || DateTime_GetSystemtime(picker->m_hWnd, &st) != GDT_VALID) return COleDateTime::GetCurrentTime();
    return COleDateTime(st);
}

void SetPickerDate(CWnd* picker, const COleDateTime& date) {
    SYSTEMTIME st{};
    if (picker && date.GetAsSystemTime(st)) DateTime_SetSystemtime(picker->m_hWnd, GDT_VALID, &st);
}

int MaskOfWeekdayEntry(int entry) {
    switch (entry) {
        case 0: return kAnyDayMask;
        case 1: return kWeekdaysMask;
        case 2: return kWeekendMask;
        default: return entry >= kFirstSingleDayEntry && entry < kFirstSingleDayEntry + 7 ? 1 << (entry - 3) : 0;
    }
}

int WeekdayEntryOfMask(int mask) {
    for (int entry = 0; entry < kFirstSingleDayEntry + 7; ++entry)
        if (MaskOfWeekdayEntry(entry) == mask) return entry;
    return -1;
}

CString DurationText(int days) {
    CString text;
    if (days != 0 && days % 7 == 0) text.Format(Text(IDS_WEEKS).c_str(), days / 7);
    else text.Format(Text(IDS_DAYS).c_str(), days);
    return text;
}

// An interval from the store may be any number: the span is worked out wide
// and held below the calendar's end, so it never wraps.
int OccurrenceSpanDays(int n) {
    CTaskRecord& task = CurrentTask();
    auto interval = [&task] {
        if (task.Interval == 0) task.Interval = 1;
        return int64_t(task.Interval);
    };
    int64_t days = 0;
    switch (task.RecurrenceType) {
        case 0: days = n; break;
        case 1: days = int64_t(n) * 7; break;
        case 2: days = int64_t(n) * 31; break;
        case 3: days = int64_t(n) * interval() * 31; break;
        case 5: days = int64_t(n) * 365; break;
        case 6: days = int64_t(n) * interval() * 365; break;
        default: break;
    }
    return int(std::clamp<int64_t>(days, -kMaxSpanDays, kMaxSpanDays));
}

}  // namespace agendo
