// Filling the task list from the store: the reload, the visible list, and
// the rows built from it.
#include <algorithm>
#include <string>

#include "pim/tasks/list/ellipsize.h"
#include "pim/tasks/program/main_frame.h"
#include "pim/tasks/store/task_settings.h"
#include "pim/widgets/list_place.h"
#include "platform/classlib/dc.h"
#include "platform/kernel/locale.h"
#include "pim/tasks/store/texts.h"
#include "pim/tasks/res/ids.h"

namespace agendo {
namespace {

// The subject's room on the handheld's 240-pixel screen; a wider screen
// gives every pixel it adds to the subject.
constexpr int kSubjectWidth = 180;
constexpr int kHandheldWidth = 240;
constexpr char16_t kNoDateText[] = u"          ";  // keeps the due date in its column

std::u16string DateText(const SYSTEMTIME& date) {
    if (!IsShownDate(date)) return kNoDateText;
    char16_t buffer[64] = {};
    const int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &date, nullptr, buffer, 64);
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string(kNoDateText);
}

}  // namespace

int SubjectWidth() { return kSubjectWidth + std::max(0, GetSystemMetrics(SM_CXSCREEN) - kHandheldWidth); }

std::u16string CMainFrame::RowText(HDC surface, const CTaskRecord& r) const {
    std::u16string text = EllipsizeText(surface, r.Subject, SubjectWidth(), 0);
    if (m_list.m_options & kOptionDates) text += u"\r\n" + DateText(r.StartDate) + u"  " + DateText(r.DueDate);
    return text;
}

void CMainFrame::RefitRows() {
    if (!m_list.m_hWnd) return;
    HDC surface = ::GetDC(m_list.m_hWnd);
    HGDIOBJ oldFont = SelectObject(surface, m_list.RowFont());
    const int rows = std::min(m_list.GetItemCount(), int(m_visible.size()));
    for (int n = 0; n < rows; ++n) {
        const CTaskCacheItem& item = *m_visible[size_t(n)];
        // Row n shows visible entry n (FillList); a row that does not is left as it is.
        LVITEMW row{};
        row.mask = LVIF_PARAM;
        row.iItem = n;
        if (!ListView_GetItem(m_list.m_hWnd, &row) || CEOID(row.lParam) != item.oid) continue;
        std::u16string text = RowText(surface, item.record);
        if (std::u16string(m_list.GetItemText(n, 0)) != text) ListView_SetItemText(m_list.m_hWnd, n, 0, text.data());
    }
    SelectObject(surface, oldFont);
    ::ReleaseDC(m_list.m_hWnd, surface);
}

void CMainFrame::RefreshTasks() {
    CWaitCursor wait;
    m_busy = true;
    m_headerBar.m_filter = kFilterAll;
    m_headerBar.SetCategoryText(Text(IDS_ALL_CATEGORIES).c_str());
    if (m_store) m_store->ReloadAll();
    m_busy = false;
}

void CMainFrame::RebuildVisibleList() {
    m_visible.clear();
    m_visible.reserve(m_cache.size());
    for (const auto& item : m_cache) m_visible.push_back(item.get());
}

TaskListHost CMainFrame::ListHost() {
    return {&m_visible, [this] { RebuildVisibleList(); }, [this](int direction) { RefreshList(direction); }};
}

void CMainFrame::RefreshList(int direction) {
    CWaitCursor wait;
    m_shownDirection = direction;
    m_categories = ReadCategoryList();
    m_list.SortItems(m_headerBar.m_sort, direction);
    FillList();
}

void CMainFrame::ApplyListFilter(int code, LPCWSTR category) {
    m_list.ApplyFilter(code, category);
    // Asking for the category picker leaves every task in the visible list.
    m_shownFilter = code == kFilterPickCategories ? kFilterAll : code;
    m_shownCategory = category ? std::u16string(category) : std::u16string();
}

void CMainFrame::ReloadInPlace() {
    if (!m_store) return;
    // Row n shows visible entry n (FillList), before the reload and after it.
    const pim::RowKey oidOf = [this](int row) { return ValidRow(row) ? DWORD(m_visible[size_t(row)]->oid) : DWORD(0); };
    const pim::ListPlace place = pim::RememberPlace(m_list.m_hWnd, oidOf);
    m_busy = true;
    m_store->ReloadCache();
    RebuildVisibleList();
    FilterTasks(&m_visible, m_shownFilter, m_shownCategory);
    RefreshList(m_shownDirection);
    pim::RestorePlace(m_list.m_hWnd, place, oidOf);
    // The task the card or the editor shows keeps its place in the visible list.
    if (m_openOid) {
        auto at = std::find_if(m_visible.begin(), m_visible.end(),
                               [this](const CTaskCacheItem* item) { return item->oid == m_openOid; });
        m_openIndex = at == m_visible.end() ? -1 : int(at - m_visible.begin());
    }
    m_storeChanges.Clear();
    m_busy = false;
}

void CMainFrame::MergeTaskCategories(const std::u16string& categories) {
    if (categories.empty()) return;
    for (std::u16string& name : SplitCategories(categories))
        if (std::find(m_categories.begin(), m_categories.end(), name) == m_categories.end())
            m_categories.push_back(std::move(name));
}

void CMainFrame::FillList() {
    CWaitCursor wait;
    m_list.DeleteAllItems();
    m_list.SendMessage(WM_SETREDRAW, FALSE);
    // Subjects are measured in the font the rows are drawn with.
    HDC surface = ::GetDC(m_list.m_hWnd);
    HGDIOBJ oldFont = SelectObject(surface, m_list.RowFont());
    for (size_t n = 0; n < m_visible.size(); ++n) {
        const CTaskCacheItem& item = *m_visible[n];
        const CTaskRecord& r = item.record;
        std::u16string text = RowText(surface, r);
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        row.iItem = int(n);
        row.pszText = text.data();
        row.iImage = r.Importance;
        row.lParam = LPARAM(item.oid);
        // A done task's row goes in checked (what SetCheck would set after).
        if (r.Complete) {
            row.mask |= LVIF_STATE;
            row.state = INDEXTOSTATEIMAGEMASK(2);
            row.stateMask = LVIS_STATEIMAGEMASK;
        }
        ListView_InsertItem(m_list.m_hWnd, &row);
        MergeTaskCategories(r.Categories);
    }
    SelectObject(surface, oldFont);
    ::ReleaseDC(m_list.m_hWnd, surface);
    m_list.SendMessage(WM_SETREDRAW, TRUE);
    m_list.Invalidate();
    WriteCategoryList(m_categories);
}

}  // namespace agendo
