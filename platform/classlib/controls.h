// Thin wrappers over the platform's controls: each holds the control's
// window and sends it the control's messages. Create makes the control as a
// child; DDX_Control or SubclassDlgItem attach one a dialog already has.
#pragma once
#include "platform/classlib/wnd.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/datetime.h"
#include "platform/controls/listview.h"
#include "platform/controls/progress.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/trackbar.h"
#include "platform/user/control_defs.h"

class CButton : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // BM_GETCHECK's reply is returned as an int. SetCheck passes the state through wParam
    // unchanged.
    int GetCheck() const { return int(SendMessage(BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check)); }
    UINT GetState() const { return UINT(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, WPARAM(highlight)); }
    // Owner-draw hook. The base draws nothing; subclasses override it.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

class CEdit : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetSel(int start, int end, BOOL noScroll = FALSE) { SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end)); }
    void GetSel(int& start, int& end) const;
    // canUndo goes in wParam and the text pointer in lParam.
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) {
        SendMessage(EM_REPLACESEL, WPARAM(canUndo), reinterpret_cast<LPARAM>(text));
    }
    // nChars goes straight into wParam, so 0 is sent as given.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(nChars)); }
    void SetReadOnly(BOOL readOnly = TRUE) { SendMessage(EM_SETREADONLY, WPARAM(readOnly)); }
    int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT)); }
    // Clear, Copy, Cut and Paste send the clipboard messages to this edit control. Undo returns
    // the control's reply as a BOOL.
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
    BOOL Undo() { return BOOL(SendMessage(WM_UNDO)); }
};

class CStatic : public CWnd {
public:
    BOOL Create(LPCWSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CListBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The control's reply is returned as an int unchanged.
    int AddString(LPCWSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCWSTR text) {
        return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    // index is sent as an unsigned wParam, unlike InsertString's int.
    int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index))); }
    void GetText(int index, CString& text) const;
    // Owner-draw hooks with empty bodies in the base.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}
    virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
};

class CComboBox : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int AddString(LPCWSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
    int InsertString(int index, LPCWSTR text) {
        return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
    }
    int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index))); }
    // Searches from after `start` and selects the match found. The control's reply is returned
    // unchanged.
    int SelectString(int start, LPCWSTR text) {
        return int(SendMessage(CB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    // The entry equal to text (case aside) from after `start` (-1: from the top); CB_ERR when none.
    int FindStringExact(int start, LPCWSTR text) const {
        return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
    }
    void GetLBText(int index, CString& text) const;
};

// Owns m_hImageList. Copying is deleted so that only one object ever destroys the handle, and the
// destructor destroys whatever is held.
class CImageList {
public:
    CImageList() = default;
    ~CImageList() { DeleteImageList(); }
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
    HIMAGELIST m_hImageList = nullptr;
    // Lets a CImageList be passed where an HIMAGELIST is taken. The handle stays owned by this
    // object.
    operator HIMAGELIST() const { return m_hImageList; }
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    // A strip of cx-wide images from a bitmap resource.
    BOOL Create(UINT nBitmapID, int cx, int grow, COLORREF mask);
    BOOL DeleteImageList();
    // Add and GetImageCount use m_hImageList as it stands, so a Create call must have succeeded
    // first.
    int Add(HBITMAP image, COLORREF mask) { return ImageList_AddMasked(m_hImageList, image, mask); }
    int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
    int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
    BOOL Draw(CDC* pDC, int index, POINT pt, UINT style);
};

class CListCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetItemCount() const { return ListView_GetItemCount(m_hWnd); }
    int InsertItem(int index, LPCWSTR text, int image = -1);
    int InsertColumn(int col, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteItem(int index) { return ListView_DeleteItem(m_hWnd, index); }
    BOOL DeleteAllItems() { return ListView_DeleteAllItems(m_hWnd); }
    BOOL SetItemText(int item, int sub, LPCWSTR text);
    CString GetItemText(int item, int sub) const;
    int GetNextItem(int start, UINT flags) const { return ListView_GetNextItem(m_hWnd, start, flags); }
    // Only the bits in mask are changed to the values in state.
    BOOL SetItemState(int item, UINT state, UINT mask) { return ListView_SetItemState(m_hWnd, item, state, mask); }
    UINT GetItemState(int item, UINT mask) const { return ListView_GetItemState(m_hWnd, item, mask); }
    BOOL SetCheck(int item, BOOL check = TRUE);
    BOOL GetCheck(int item) const { return ListView_GetCheckState(m_hWnd, item); }
    BOOL EnsureVisible(int item, BOOL partialOk) { return ListView_EnsureVisible(m_hWnd, item, partialOk); }
    DWORD SetExtendedStyle(DWORD style) { return ListView_SetExtendedListViewStyle(m_hWnd, style); }
    BOOL SetColumnWidth(int col, int cx) { return ListView_SetColumnWidth(m_hWnd, col, cx); }
    CImageList* SetImageList(CImageList* list, int which);
};

class CTabCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int InsertItem(int index, LPCWSTR text, int image = -1);
    int GetItemCount() const { return TabCtrl_GetItemCount(m_hWnd); }
    int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL)); }
    int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index))); }
    BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS)); }
    // rect is read and changed in place through the pointer, and larger chooses the direction of
    // the adjustment.
    void AdjustRect(BOOL larger, LPRECT rect) {
        SendMessage(TCM_ADJUSTRECT, WPARAM(larger), reinterpret_cast<LPARAM>(rect));
    }
};

class CDateTimeCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // time receives the control's value, and the reply is returned as a DWORD.
    DWORD GetTime(SYSTEMTIME* time) const { return DWORD(DateTime_GetSystemtime(m_hWnd, time)); }
    // A null time sends GDT_NONE; otherwise GDT_VALID is sent along with the time.
    BOOL SetTime(const SYSTEMTIME* time) { return DateTime_SetSystemtime(m_hWnd, time ? GDT_VALID : GDT_NONE, time); }
};

class CSliderCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    int GetPos() const { return int(SendMessage(TBM_GETPOS)); }
    // TRUE in wParam asks the slider to redraw at the new position.
    void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, LPARAM(pos)); }
    void SetRange(int lo, int hi, BOOL redraw = FALSE) {
        // Both ends are cut to 16 bits and packed into lParam. SetRange(0, 100) sends
        // MAKELPARAM(0, 100), while values outside 0..65535 wrap.
        SendMessage(TBM_SETRANGE, WPARAM(redraw), MAKELPARAM(WORD(lo), WORD(hi)));
    }
    int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN)); }
    int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX)); }
    // A tick every `freq` positions (sliders with TBS_AUTOTICKS).
    void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, WPARAM(freq)); }
};

class CProgressCtrl : public CWnd {
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // Each short end is packed as its 16-bit word, so SetRange(-10, 10) sends 0xFFF6 as the low
    // word.
    void SetRange(short lo, short hi) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(WORD(lo), WORD(hi))); }
    // The control's reply is returned unchanged.
    int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos))); }
    int GetPos() const { return int(SendMessage(PBM_GETPOS)); }
    int StepIt() { return int(SendMessage(PBM_STEPIT)); }
    int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step))); }
};
