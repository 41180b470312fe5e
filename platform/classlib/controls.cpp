/*
 * Creates each control window with its class name and always adds WS_CHILD to the caller's style.
 * Also implements the helpers that need more than one message or a struct: reading item text,
 * selection ranges, image-list ownership, and list-view and tab item inserts. CImageList holds one
 * HIMAGELIST at a time, and both Create overloads destroy the old list first.
 */
#include "platform/classlib/controls.h"

#include "platform/classlib/app.h"
#include "platform/classlib/dc.h"

namespace {
// The length is asked for first, then the text is read into a buffer one unit longer for the
// terminator and trimmed back. For example, a length of 5 makes a 6-unit buffer that is resized to
// 5. A negative length, as for a bad index, gives an empty string.
CString ItemText(const CWnd& w, UINT lenMsg, UINT textMsg, int index) {
    LRESULT n = w.SendMessage(lenMsg, WPARAM(index));
    if (n < 0) return CString();
    std::u16string buf(size_t(n) + 1, u'\0');
    w.SendMessage(textMsg, WPARAM(index), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(size_t(n));
    return CString(std::move(buf));
}
}  // namespace

BOOL CButton::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, u"BUTTON", text, style | WS_CHILD, rect, parent, id);
}

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, u"EDIT", u"", style | WS_CHILD, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
    DWORD s = 0, e = 0;
    // EM_GETSEL fills both positions through the pointers passed in wParam and lParam.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = int(s);
    end = int(e);
}

BOOL CStatic::Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, u"STATIC", text, style | WS_CHILD, rect, parent, id);
}

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, u"LISTBOX", u"", style | WS_CHILD, rect, parent, id);
}

void CListBox::GetText(int index, CString& text) const { text = ItemText(*this, LB_GETTEXTLEN, LB_GETTEXT, index); }

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, u"COMBOBOX", u"", style | WS_CHILD, rect, parent, id);
}

void CComboBox::GetLBText(int index, CString& text) const {
    text = ItemText(*this, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}

// ---- Image lists ----

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int grow, COLORREF mask) {
    DeleteImageList();
    m_hImageList = ImageList_LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nBitmapID), cx, grow, mask);
    return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList() {
    // Returns FALSE when no list is held, so a second call, or the destructor after an explicit
    // delete, does nothing.
    if (!m_hImageList) return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}

BOOL CImageList::Draw(CDC* pDC, int index, POINT pt, UINT style) {
    // pDC must be non-null, because it is dereferenced for its m_hDC.
    return ImageList_Draw(m_hImageList, index, pDC->m_hDC, pt.x, pt.y, style);
}

// ---- Common controls ----

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_LISTVIEWW, u"", style | WS_CHILD, rect, parent, id);
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
    LVITEMW item{};
    // A negative image, such as the default -1, leaves LVIF_IMAGE out, so the item gets no image.
    item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return ListView_InsertItem(m_hWnd, &item);
}

int CListCtrl::InsertColumn(int col, LPCWSTR heading, int format, int width) {
    LVCOLUMNW c{};
    // A negative width, such as the default -1, leaves LVCF_WIDTH out, so the column's width is
    // not set here.
    c.mask = LVCF_TEXT | LVCF_FMT | LVCF_SUBITEM | (width >= 0 ? LVCF_WIDTH : 0);
    c.fmt = format;
    c.cx = width;
    c.pszText = const_cast<LPWSTR>(heading);
    c.iSubItem = col;
    return ListView_InsertColumn(m_hWnd, col, &c);
}

BOOL CListCtrl::SetItemText(int item, int sub, LPCWSTR text) {
    ListView_SetItemText(m_hWnd, item, sub, text);
    return TRUE;
}

CString CListCtrl::GetItemText(int item, int sub) const {
    WCHAR buf[512] = {};
    // At most 512 units, terminator included, are copied into the fixed buffer.
    ListView_GetItemText(m_hWnd, item, sub, buf, 512);
    return CString(buf);
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
    ListView_SetCheckState(m_hWnd, item, check);
    return TRUE;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
    ListView_SetImageList(m_hWnd, list ? list->m_hImageList : nullptr, which);
    return nullptr;
}

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, WC_TABCONTROLW, u"", style | WS_CHILD, rect, parent, id);
}

int CTabCtrl::InsertItem(int index, LPCWSTR text, int image) {
    TCITEMW item{};
    // As with list items, a negative image leaves TCIF_IMAGE out.
    item.mask = TCIF_TEXT | (image >= 0 ? TCIF_IMAGE : 0);
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return TabCtrl_InsertItem(m_hWnd, index, &item);
}

BOOL CDateTimeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, DATETIMEPICK_CLASSW, u"", style | WS_CHILD, rect, parent, id);
}

BOOL CSliderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, TRACKBAR_CLASSW, u"", style | WS_CHILD, rect, parent, id);
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, PROGRESS_CLASSW, u"", style | WS_CHILD, rect, parent, id);
}
