// CWnd: a C++ object over one window. The object and the window find each
// other through the thread's handle map; every window the library makes or
// subclasses runs one window procedure, which hands each message to the
// object's virtual WindowProc: the message map first, then the procedure the
// window had before (DefWindowProc).
#pragma once
#include "platform/classlib/cmdtarget.h"
#include "platform/classlib/cstring.h"
#include "platform/user/dialog.h"
#include "platform/user/user.h"

class CDC;
class CDataExchange;
class CFrameWnd;

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
public:
    CWnd() = default;
    ~CWnd() override;

    HWND m_hWnd = nullptr;

    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // The object attached to a window of this thread; FromHandle makes a
    // temporary one for a window that has none (freed at the next idle moment).
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    BOOL Attach(HWND hwnd);
    HWND Detach();

    // ---- Creation ----
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual BOOL DestroyWindow();
    // Takes over a window made elsewhere (a dialog's control, say).
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // ---- Messages ----
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Sees every message of the library's loops for this window or its
    // children before it is dispatched; TRUE when it took it.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // A parent passing a control's own notification back to it: TRUE when
    // the control's map took it.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Called after the window is gone; frames and views delete themselves here.
    virtual void PostNcDestroy();
    virtual void PreSubclassWindow();
    // The message being handled, passed on to DefWindowProc.
    LRESULT Default();

    // ---- Data exchange (dialogs, form-like views) ----
    virtual void DoDataExchange(CDataExchange* pDX);
    // FALSE when a check failed (its message shown, the control focused).
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // ---- The window ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL bErase = TRUE);
    void ValidateRect(const RECT* rect);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL bRepaint = TRUE);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void GetClientRect(LPRECT rect) const;
    void GetWindowRect(LPRECT rect) const;
    void ClientToScreen(LPPOINT pt) const;
    void ClientToScreen(LPRECT rect) const;
    void ScreenToClient(LPPOINT pt) const;
    void ScreenToClient(LPRECT rect) const;
    void SetWindowText(LPCWSTR text);
    int GetWindowText(LPWSTR buf, int cchMax) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int nID) const;
    int GetDlgCtrlID() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT nFlags = 0);
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);
    void SetFont(HFONT font, BOOL bRedraw = TRUE);
    HFONT GetFont() const;
    // The window's large (bBigIcon) or small icon; returns the one it had.
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? 1 : 0, reinterpret_cast<LPARAM>(hIcon)));
    }
    BOOL BringWindowToTop();
    BOOL SetForegroundWindow();
    // The frame this window lies in (not itself), or null.
    CFrameWnd* GetParentFrame() const;
    CWnd* GetTopLevelParent() const;
    void SetDlgItemText(int nID, LPCWSTR text);
    int GetDlgItemText(int nID, CString& text) const;
    void SetDlgItemInt(int nID, UINT value, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* pTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nID, UINT nCheck);
    UINT IsDlgButtonChecked(int nID) const;
    void CheckRadioButton(int nFirst, int nLast, int nCheck);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

    // ---- Default handlers (what a derived handler calls on to) ----
    int OnCreate(LPCREATESTRUCTW lpcs) { return int(Default()); }
    void OnDestroy() { Default(); }
    void OnClose() { Default(); }
    void OnPaint() { Default(); }
    void OnSize(UINT nType, int cx, int cy) { Default(); }
    void OnTimer(UINT_PTR nIDEvent) { Default(); }
    void OnLButtonDown(UINT nFlags, CPoint point) { Default(); }
    void OnLButtonUp(UINT nFlags, CPoint point) { Default(); }
    void OnLButtonDblClk(UINT nFlags, CPoint point) { Default(); }
    void OnMouseMove(UINT nFlags, CPoint point) { Default(); }
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) { Default(); }
    void OnSetFocus(CWnd* pOldWnd) { Default(); }
    void OnKillFocus(CWnd* pNewWnd) { Default(); }
    BOOL OnEraseBkgnd(CDC* pDC) { return BOOL(Default()); }
    void OnSettingChange(UINT uFlags, LPCWSTR lpszSection) { Default(); }
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS) { Default(); }
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS) { Default(); }
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) { Default(); }
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) { Default(); }

    DECLARE_MESSAGE_MAP()

protected:
    // Runs the map for one message; FALSE when no entry took it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    WNDPROC m_pfnSuper = nullptr;

private:
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend void AfxHookCreate(HWND, const CREATESTRUCTW*, void*);
    BOOL ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // True when a command's update handler has disabled it.
    BOOL IsCommandDisabled(UINT nID);
};

// The next window created on this thread is attached to `w` (how dialogs made
// by the platform from a template get their objects); returns the object
// that was waiting before, to be given back with AfxUnhookWindowCreate.
CWnd* AfxHookWindowCreate(CWnd* w);
void AfxUnhookWindowCreate(CWnd* previous);

// The library's window procedure, for classes a program registers itself.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The library's part in every message loop of the thread: PreTranslateMessage
// from the message's window up to its top-level window, then the idle work
// (bars brought up to date, temporary objects freed). Installed with the
// first window the library makes.
void AfxInstallLoopHooks();
BOOL AfxPreTranslateMessage(MSG* pMsg);
void AfxIdleWork();

// The window class names the library registers for its frames, views and
// plain windows (registered when first used).
LPCWSTR AfxFrameClass();
LPCWSTR AfxWndClass();
// Registers "WCE_" + the class's name; a window created with the plain name
// gets that class, and other processes find it by the prefixed name.
BOOL AfxRegisterClass(WNDCLASSW* wc);

// Standard control ids.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;

class CScrollBar : public CWnd {
public:
    int GetScrollPos() const;
    int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
};

// ---- Map calls for handlers that take objects ----
namespace classlib {

CDC* TemporaryDC(HDC dc);

template <class T, auto F>
LRESULT CallFocus(CCmdTarget* self, const MapCall& c) {
    (static_cast<T*>(self)->*F)(CWnd::FromHandle(reinterpret_cast<HWND>(c.wParam)));
    return 0;
}
template <class T, auto F>
LRESULT CallEraseBkgnd(CCmdTarget* self, const MapCall& c) {
    return LRESULT((static_cast<T*>(self)->*F)(TemporaryDC(reinterpret_cast<HDC>(c.wParam))));
}
template <class T, auto F>
LRESULT CallCtlColor(CCmdTarget* self, const MapCall& c) {
    UINT type = c.message - WM_CTLCOLORMSGBOX;
    return reinterpret_cast<LRESULT>((static_cast<T*>(self)->*F)(
        TemporaryDC(reinterpret_cast<HDC>(c.wParam)), CWnd::FromHandle(reinterpret_cast<HWND>(c.lParam)), type));
}
template <class T, auto F>
LRESULT CallCtlColorReflect(CCmdTarget* self, const MapCall& c) {
    UINT type = c.message - WM_CTLCOLORMSGBOX;
    return reinterpret_cast<LRESULT>((static_cast<T*>(self)->*F)(TemporaryDC(reinterpret_cast<HDC>(c.wParam)), type));
}
template <class T, auto F>
LRESULT CallScroll(CCmdTarget* self, const MapCall& c) {
    auto* bar = dynamic_cast<CScrollBar*>(CWnd::FromHandlePermanent(reinterpret_cast<HWND>(c.lParam)));
    (static_cast<T*>(self)->*F)(UINT(LOWORD(c.wParam)), UINT(HIWORD(c.wParam)), bar);
    return 0;
}

}  // namespace classlib

constexpr UINT CTLCOLOR_MSGBOX = 0, CTLCOLOR_EDIT = 1, CTLCOLOR_LISTBOX = 2, CTLCOLOR_BTN = 3, CTLCOLOR_DLG = 4,
               CTLCOLOR_SCROLLBAR = 5, CTLCOLOR_STATIC = 6;
