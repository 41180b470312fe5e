/*
 * Binds window handles to CWnd objects and dispatches their messages through message maps.
 * CreateEx fills a CREATESTRUCTW that PreCreateWindow may change, then stores the object in
 * t_creating. The create hook attaches that object to the new window and swaps in AfxWndProc. From
 * then on, AfxWndProc finds the object for each message, records the message for Default and calls
 * WindowProc, which runs OnWndMsg. After WM_NCDESTROY it detaches the object and calls
 * PostNcDestroy. Commands are checked against their update handlers before they run, and some
 * notifications go to the child's own map first. Idle work frees temporary objects and updates
 * frames' control bars.
 */
#include "platform/classlib/wnd.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/classlib/app.h"
#include "platform/classlib/ddx.h"
#include "platform/classlib/frame.h"
#include "platform/user/remote.h"
#include "platform/user/scroll.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

// The thread's windows and their objects. Temporary objects stand for windows
// nobody attached, for the length of one message; idle work frees them.
struct HandleMap {
    // Objects bound through Attach. The map does not own them.
    std::unordered_map<HWND, CWnd*> permanent;
    // Owned here, made by FromHandle for handles nobody attached.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};
// Per thread, so a window created on another thread is not found here.
thread_local HandleMap t_map;

// The message being handled, for Default().
struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// AfxWndProc saves and restores this around each dispatch, so a message sent from inside a handler
// does not leave the outer handler's Default pointing at the wrong message.
thread_local CurrentMessage t_current{};

// The object whose window is being created on this thread.
thread_local CWnd* t_creating = nullptr;

WNDPROC LibraryProc() { return &AfxWndProc; }

// A class that already exists is left as it is. The procedure is DefWindowProcW because the create
// hook swaps in AfxWndProc for the windows the library makes. The background uses the Win32
// convention of a system colour index plus one.
void RegisterIfMissing(LPCWSTR name, UINT style) {
    WNDCLASSW wc{};
    if (GetClassInfoW(nullptr, name, &wc)) return;
    wc.style = style;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// For example "Grid" becomes "WCE_Grid".
std::u16string Prefixed(LPCWSTR name) { return u"WCE_" + std::u16string(name); }

// Tells the window layer which private messages the object's maps take from
// other processes (ON_MESSAGE_EXTERNAL): no other private message of another
// process then reaches the window at all, not even the procedure of a
// control it subclasses, which would read the message's pointers. A derived
// map's entry hides its bases' entries for the same message.
void AcceptOutsideMessages(const CCmdTarget& w, HWND hwnd) {
    // Walks the object's map and then each base map, following the chain.
    for (const MessageMap* m = w.GetMessageMap(); m; m = m->base ? m->base() : nullptr)
        for (const MessageMapEntry* e = m->entries; e->kind != MapEntryKind::End; ++e) {
            // Only message entries at WM_USER or above that allow other processes are considered.
            if (e->kind != MapEntryKind::Message || !e->fromOtherProcess || e->message < WM_USER) continue;
            const UINT message = e->message;
            const MessageMapEntry* first = w.FindEntry(
                [&](const MessageMapEntry& x) { return x.kind == MapEntryKind::Message && x.message == message; });
            // An entry is accepted only if it is the one dispatch would pick. For example, if a
            // base entry takes a message from outside but a derived entry for the same message
            // does not, FindEntry returns the derived entry and the message stays closed.
            if (first == e) user::remote::AcceptFromOutside(hwnd, message);
        }
}

}  // namespace

void AfxHookCreate(HWND hwnd, const CREATESTRUCTW*, void*) {
    // Cleared at once, so a later window made while this one is being created is not bound to the
    // same object.
    CWnd* w = std::exchange(t_creating, nullptr);
    if (!w) return;
    // Attach and PreSubclassWindow come before the procedure swap. The old procedure is kept in
    // m_pfnSuper for DefWindowProc. If the old procedure was already AfxWndProc, m_pfnSuper is
    // left null so that DefWindowProc does not call back into AfxWndProc.
    w->Attach(hwnd);
    w->PreSubclassWindow();
    w->m_pfnSuper =
        reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LibraryProc())));
    if (w->m_pfnSuper == LibraryProc()) w->m_pfnSuper = nullptr;
}

// Returns the object already waiting, so a nested CreateEx can give it back through
// AfxUnhookWindowCreate once its own window exists.
CWnd* AfxHookWindowCreate(CWnd* w) {
    AfxInstallLoopHooks();
    user::SetCreateHook(&AfxHookCreate, nullptr);
    return std::exchange(t_creating, w);
}

void AfxUnhookWindowCreate(CWnd* previous) { t_creating = previous; }

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = CWnd::FromHandlePermanent(hwnd);
    // A window no object is bound to gets default processing.
    if (!w) return DefWindowProcW(hwnd, message, wParam, lParam);
    // Before any handler the program gave the frame: a close during a modal
    // loop waits for the loop's end.
    if (message == WM_CLOSE && AfxHoldCloseWhileModal(hwnd)) return 0;
    CurrentMessage saved = std::exchange(t_current, CurrentMessage{message, wParam, lParam});
    LRESULT r = w->WindowProc(message, wParam, lParam);
    t_current = saved;
    // Runs only if the window is still bound to this object. A handler that already detached the
    // window has let it go.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == w) {
        // The window is gone: the object lets go of it and may delete itself.
        WNDPROC super = w->m_pfnSuper;
        // Detach clears m_pfnSuper, so the value is put back afterwards and the object keeps the
        // previous procedure after letting go.
        w->Detach();
        w->m_pfnSuper = super;
        w->PostNcDestroy();
    }
    return r;
}

LPCWSTR AfxWndClass() {
    RegisterIfMissing(u"AfxWnd", CS_DBLCLKS);
    return u"AfxWnd";
}

LPCWSTR AfxFrameClass() {
    RegisterIfMissing(u"AfxFrameOrView", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS);
    return u"AfxFrameOrView";
}

// A null struct or name fails. The class is registered under the prefixed name, and a class
// already registered for that instance counts as success and is not changed. A copy is registered
// so the caller's struct keeps its own name; the prefixed string lives until RegisterClassW
// returns.
BOOL AfxRegisterClass(WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName) return FALSE;
    std::u16string name = Prefixed(wc->lpszClassName);
    WNDCLASSW existing{};
    if (GetClassInfoW(wc->hInstance, name.c_str(), &existing)) return TRUE;
    WNDCLASSW copy = *wc;
    copy.lpszClassName = name.c_str();
    return RegisterClassW(&copy) != 0;
}

// ---- The handle map ----

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
    auto it = t_map.permanent.find(hwnd);
    return it == t_map.permanent.end() ? nullptr : it->second;
}

// A null handle gives null. A handle nobody attached gets a temporary object that knows its handle
// but is not in the permanent map, so no messages are routed to it. That object is valid only
// until the next idle work.
CWnd* CWnd::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    auto& slot = t_map.temporary[hwnd];
    if (!slot) {
        slot = std::make_unique<CWnd>();
        slot->m_hWnd = hwnd;
    }
    return slot.get();
}

BOOL CWnd::Attach(HWND hwnd) {
    // Fails when the handle is null, when this object already has a window, or when another object
    // already holds the window.
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
    m_hWnd = hwnd;
    t_map.permanent[hwnd] = this;
    AcceptOutsideMessages(*this, hwnd);
    return TRUE;
}

// The window stops accepting outside messages. The map entry is removed only if it points to this
// object.
HWND CWnd::Detach() {
    HWND h = std::exchange(m_hWnd, nullptr);
    if (h) {
        user::remote::AcceptNothingFromOutside(h);
        auto it = t_map.permanent.find(h);
        if (it != t_map.permanent.end() && it->second == this) t_map.permanent.erase(it);
    }
    m_pfnSuper = nullptr;
    return h;
}

// Runs only while this object still holds the window. With the old procedure back and the map
// entry gone, messages sent during destruction go to the old procedure, or to DefWindowProcW
// through AfxWndProc, and never reach this object.
CWnd::~CWnd() {
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // A window outliving its object would call into freed memory.
        HWND h = m_hWnd;
        if (m_pfnSuper) SetWindowLongW(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        Detach();
        ::DestroyWindow(h);
    }
}

// ---- Creation ----

BOOL CWnd::PreCreateWindow(CREATESTRUCTW& cs) {
    if (!cs.lpszClass) cs.lpszClass = AfxWndClass();
    return TRUE;
}

BOOL CWnd::Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*) {
    // Create always adds WS_CHILD.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // The rectangle becomes a position and a size. For example, (0, 100, 200, 200) gives x 0, y
    // 100, width 200 and height 100.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(uintptr_t(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCTW cs{};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = LONG(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // When PreCreateWindow refuses, PostNcDestroy still runs, so an auto-deleting object frees
    // itself even though no window was made.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // A class the program registered through the library carries the prefix.
    std::u16string cls = cs.lpszClass ? cs.lpszClass : AfxWndClass();
    WNDCLASSW info{};
    // If the program registered the name through AfxRegisterClass, the prefixed class is used
    // instead. For example, "Grid" becomes "WCE_Grid" when that class exists for cs.hInstance.
    if (GetClassInfoW(cs.hInstance, Prefixed(cls.c_str()).c_str(), &info)) cls = Prefixed(cls.c_str());
    // The hook is set only around CreateWindowExW, and the previous waiting object is restored
    // afterwards.
    CWnd* outer = AfxHookWindowCreate(this);
    HWND hwnd = ::CreateWindowExW(cs.dwExStyle, cls.c_str(), cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate(outer);
    // On failure the window (if it was made) is gone and PostNcDestroy has run.
    return hwnd != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

void CWnd::PreSubclassWindow() {}

// Applies the same steps as the create hook to a window that already exists.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    m_pfnSuper =
        reinterpret_cast<WNDPROC>(SetWindowLongW(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(LibraryProc())));
    if (m_pfnSuper == LibraryProc()) m_pfnSuper = nullptr;
    return TRUE;
}

// Fails when the parent is null or has no control with that id.
BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    HWND control = pParent ? ::GetDlgItem(pParent->m_hWnd, int(nID)) : nullptr;
    return control && SubclassWindow(control);
}

// Puts the old procedure back before detaching, then returns the handle.
HWND CWnd::UnsubclassWindow() {
    if (!m_hWnd) return nullptr;
    if (m_pfnSuper) SetWindowLongW(m_hWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    return Detach();
}

void CWnd::PostNcDestroy() {}

// ---- Messages ----

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// A subclassed window gets its previous procedure; any other window gets DefWindowProcW.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return DefWindowProcW(m_hWnd, message, wParam, lParam);
}

// Meaningful only inside a handler that AfxWndProc dispatched, since t_current holds the message
// that AfxWndProc is handling.
LRESULT CWnd::Default() { return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam); }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        // A command that no handler takes returns FALSE, so WindowProc gives it default
        // processing.
        if (!OnCommand(wParam, lParam)) return FALSE;
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) return OnNotify(wParam, lParam, pResult);
    // Owner-draw messages and the WM_CTLCOLOR range are offered to the control's own map first.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM ||
        (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)) {
        if (ReflectToChild(message, wParam, lParam, pResult)) return TRUE;
    }
    // Messages below WM_USER never count as coming from another process.
    bool fromOther = message >= WM_USER && user::FromOtherProcess();
    const MessageMapEntry* e =
        FindEntry([&](const MessageMapEntry& x) { return x.kind == MapEntryKind::Message && x.message == message; });
    if (!e) return FALSE;
    // Another process's private message reaches only an entry that takes it;
    // otherwise it is dropped here, unseen by the handler.
    if (fromOther && !e->fromOtherProcess) {
        *pResult = 0;
        return TRUE;
    }
    MapCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    *pResult = e->handler(this, call);
    return TRUE;
}

// Asks the update handler through a probe. A command with no update handler counts as enabled. For
// example, with greyed set, OnUpdateNewTask calls Enable(false), so the probe is handled and not
// enabled, and the result is TRUE.
BOOL CWnd::IsCommandDisabled(UINT nID) {
    CCmdUI probe;
    probe.m_nID = nID;
    OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &probe, nullptr);
    return probe.Handled() && !probe.Enabled();
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low word of wParam is the command id and the high word is the notification code.
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    auto control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // The control's own map sees its notification first.
        if (CWnd* c = FromHandlePermanent(control)) {
            LRESULT ignored = 0;
            // The check c != this keeps a window from reflecting its own notification back to
            // itself.
            if (c != this && c->OnChildNotify(WM_COMMAND, wParam, lParam, &ignored)) return TRUE;
        }
    } else {
        // Without a control handle, the high word is ignored and the message is treated as a plain
        // command.
        code = CN_COMMAND;  // menus and accelerators
    }
    // A command greyed by its update handler does not run, however it came.
    if (code == CN_COMMAND && IsCommandDisabled(id)) return TRUE;
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    if (CWnd* c = FromHandlePermanent(hdr->hwndFrom))
        if (c != this && c->OnChildNotify(WM_NOTIFY, 0, lParam, pResult)) return TRUE;
    AFX_NOTIFY info{pResult, hdr};
    // The code carries the notification code in its low word and WM_NOTIFY in its high word, so
    // map entries can tell notifications apart from commands with the same id.
    return OnCmdMsg(UINT(hdr->idFrom), int(MAKELONG(WORD(hdr->code), WM_NOTIFY)), &info, nullptr);
}

// Looks up a reflection entry in the child's own map, choosing the entry kind from the message:
// the notification code for WM_COMMAND, the header's code for WM_NOTIFY, and the message itself
// otherwise.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    MapCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    const MessageMapEntry* e = nullptr;
    if (message == WM_COMMAND) {
        UINT code = HIWORD(wParam);
        e = FindEntry(
            [&](const MessageMapEntry& x) { return x.kind == MapEntryKind::ReflectCommand && x.message == code; });
    } else if (message == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        call.notify = hdr;
        call.result = pResult;
        e = FindEntry(
            [&](const MessageMapEntry& x) { return x.kind == MapEntryKind::ReflectNotify && x.message == hdr->code; });
    } else {
        e = FindEntry(
            [&](const MessageMapEntry& x) { return x.kind == MapEntryKind::ReflectMessage && x.message == message; });
    }
    if (!e) return FALSE;
    LRESULT r = e->handler(this, call);
    if (message != WM_NOTIFY) *pResult = r;  // a notification handler sets its result itself
    return TRUE;
}

// Finds the child that should see the message. WM_DRAWITEM carries the child's handle, while
// WM_MEASUREITEM carries only its id, so the handle is looked up with GetDlgItem. Menu items are
// never reflected. The WM_CTLCOLOR messages carry the control's handle in lParam.
BOOL CWnd::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    HWND child = nullptr;
    if (message == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (dis && dis->CtlType != ODT_MENU) child = dis->hwndItem;
    } else if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mis && mis->CtlType != ODT_MENU) child = ::GetDlgItem(m_hWnd, int(mis->CtlID));
    } else {
        child = reinterpret_cast<HWND>(lParam);
    }
    CWnd* c = child ? FromHandlePermanent(child) : nullptr;
    return c && c != this && c->OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// ---- Loops ----

BOOL AfxPreTranslateMessage(MSG* pMsg) {
    // A posted close is held here already, before a window's
    // PreTranslateMessage acts on it (closing a view under the loop).
    if (pMsg->message == WM_CLOSE && AfxHoldCloseWhileModal(pMsg->hwnd)) return TRUE;
    // A message with no window goes to the main window alone.
    if (!pMsg->hwnd) {
        CWnd* main = AfxGetMainWnd();
        return main && main->PreTranslateMessage(pMsg);
    }
    // Walks from the target window up through its parents, stopping at the first top-level window.
    // The first PreTranslateMessage that returns TRUE consumes the message. IsWindow stops the
    // walk if a handler has destroyed the window.
    for (HWND h = pMsg->hwnd; h && IsWindow(h);) {
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(pMsg)) return TRUE;
        if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) break;  // up to the top-level window
        h = ::GetParent(h);
    }
    return FALSE;
}

// Clearing the temporary map frees every object FromHandle made, so no pointer from FromHandle can
// be kept past this point. Top-level handles are gathered first and looked up again later because
// updating control bars can add or remove entries in the map.
void AfxIdleWork() {
    t_map.temporary.clear();
    std::vector<HWND> tops;
    for (auto& [hwnd, w] : t_map.permanent)
        if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) tops.push_back(hwnd);
    for (HWND h : tops)
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (auto* frame = dynamic_cast<CFrameWnd*>(w)) frame->OnUpdateControlBars();
}

namespace {
bool FilterHook(MSG* msg) { return AfxPreTranslateMessage(msg) != FALSE; }
}  // namespace

void AfxInstallLoopHooks() { user::SetLoopHooks(&FilterHook, &AfxIdleWork); }

// ---- Data exchange ----

void CWnd::DoDataExchange(CDataExchange*) {}

// Only CDataExchange::Failure turns into FALSE; any other exception passes through.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchange::Failure&) {
        return FALSE;
    }
    return TRUE;
}

// ---- The window ----

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(const RECT* rect, BOOL bErase) { ::InvalidateRect(m_hWnd, rect, bErase); }
void CWnd::ValidateRect(const RECT* rect) { ::ValidateRect(m_hWnd, rect); }
void CWnd::MoveWindow(int x, int y, int w, int h, BOOL bRepaint) { ::MoveWindow(m_hWnd, x, y, w, h, bRepaint); }
void CWnd::MoveWindow(const RECT* r, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, r->left, r->top, r->right - r->left, r->bottom - r->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(LPPOINT pt) const { ::ClientToScreen(m_hWnd, pt); }
void CWnd::ClientToScreen(LPRECT r) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::ScreenToClient(LPPOINT pt) const { ::ScreenToClient(m_hWnd, pt); }
void CWnd::ScreenToClient(LPRECT r) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(r), 2); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
int CWnd::GetWindowText(LPWSTR buf, int cchMax) const { return ::GetWindowTextW(m_hWnd, buf, cchMax); }
// The buffer has room for the terminator, and the string is cut to the number of characters
// actually copied, which can be fewer than the length first reported. An empty title gives an
// empty string.
void CWnd::GetWindowText(CString& text) const {
    int n = ::GetWindowTextLengthW(m_hWnd);
    std::u16string buf(size_t(n) + 1, u'\0');
    int got = ::GetWindowTextW(m_hWnd, buf.data(), n + 1);
    buf.resize(size_t(got));
    text = buf.c_str();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
// These may return a temporary object that lives only until the next idle work.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
DWORD CWnd::GetStyle() const { return DWORD(GetWindowLongW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return DWORD(GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
// Returns FALSE and changes nothing when the style stays the same. For example, removing a bit the
// window lacks while adding nothing returns FALSE. SetWindowPos runs only when nFlags is nonzero,
// with size, position and z-order kept.
BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT nFlags) {
    DWORD before = GetStyle(), after = (before & ~remove) | add;
    if (before == after) return FALSE;
    SetWindowLongW(m_hWnd, GWL_STYLE, LONG_PTR(after));
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | nFlags);
    return TRUE;
}
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::SetFont(HFONT font, BOOL bRedraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), bRedraw); }
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
BOOL CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }

// The search starts at the parent, not at this window, and skips parents that are unbound or are
// not frames.
CFrameWnd* CWnd::GetParentFrame() const {
    for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h))
        if (auto* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h))) return f;
    return nullptr;
}

// Climbs parents while WS_CHILD is set. A top-level window returns its own object, which may be
// temporary.
CWnd* CWnd::GetTopLevelParent() const {
    HWND h = m_hWnd;
    while (h && (GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
    return FromHandle(h);
}

void CWnd::SetDlgItemText(int nID, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, nID, text); }
// The text is emptied first, so a missing item returns 0 and an empty string.
int CWnd::GetDlgItemText(int nID, CString& text) const {
    text.Empty();
    if (CWnd* c = GetDlgItem(nID)) c->GetWindowText(text);
    return text.GetLength();
}
void CWnd::SetDlgItemInt(int nID, UINT value, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, value, bSigned); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* pTrans, BOOL bSigned) const {
    return ::GetDlgItemInt(m_hWnd, nID, pTrans, bSigned);
}
void CWnd::CheckDlgButton(int nID, UINT nCheck) { ::CheckDlgButton(m_hWnd, nID, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }
void CWnd::CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
// A null caption falls back to the application name. The modal scope is held for as long as the
// box is shown.
int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    CString title = caption ? CString(caption) : CString(AfxGetAppName());
    CModalScope modal;
    return ::MessageBoxW(m_hWnd, text, title, type);
}

// SB_CTL addresses this window as a scroll bar control, not a window's own scroll bar.
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
