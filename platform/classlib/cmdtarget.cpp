/*
 * Looks commands up in the message maps and runs the handler found. Also implements CCmdUI, which
 * carries an update handler's answer to a menu item by position or to a bar button by command id.
 * DoUpdate joins the two: it first offers the item to an update handler, and failing that probes
 * for a command handler to decide between enabled and grayed.
 */
#include "platform/classlib/cmdtarget.h"

#include "platform/classlib/wnd.h"
#include "platform/controls/commctrl.h"
#include "platform/user/menu.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const MessageMap* CCmdTarget::GetThisMessageMap() {
    // The root map holds only the End entry and has no base, so FindEntry's walk up the chain
    // stops here.
    static const MessageMapEntry entries[] = {classlib::Entry(MapEntryKind::End, 0, 0, 0, nullptr)};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
    // A WM_NOTIFY code arrives packed as MAKELONG(code, WM_NOTIFY), and only its low word is
    // compared against the entries.
    bool notify = HIWORD(UINT(nCode)) == WM_NOTIFY;
    UINT code = notify ? LOWORD(UINT(nCode)) : UINT(nCode);
    const MessageMapEntry* e = FindEntry([&](const MessageMapEntry& x) {
        if (nID < x.firstId || nID > x.lastId) return false;
        if (nCode == CN_UPDATE_COMMAND_UI) return x.kind == MapEntryKind::UpdateCommandUI;
        // The code travels in 16 bits: the controls' codes are negative numbers.
        if (notify) return x.kind == MapEntryKind::Notify && WORD(x.message) == code;
        return x.kind == MapEntryKind::Command && x.message == code;
    });
    if (!e) return FALSE;
    // A non-null pHandlerInfo only asks whether a handler exists; the handler is not run.
    if (pHandlerInfo) return TRUE;
    MapCall call;
    call.id = nID;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        call.cmdUI = static_cast<CCmdUI*>(pExtra);
    } else if (notify && pExtra) {
        auto* info = static_cast<AFX_NOTIFY*>(pExtra);
        call.notify = info->pNMHDR;
        call.result = info->pResult;
    }
    e->handler(this, call);
    return TRUE;
}

// ---- CCmdUI ----

void CCmdUI::Enable(BOOL bOn) {
    m_bEnableChanged = true;
    m_bEnabled = bOn != FALSE;
    if (m_pMenu) {
        EnableMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_GRAYED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        // Only a change is sent: bars are brought up to date at every idle moment.
        HWND bar = m_pOther->m_hWnd;
        // Buttons are addressed by command id, not by m_nIndex.
        BOOL was = BOOL(SendMessageW(bar, TB_ISBUTTONENABLED, m_nID, 0));
        if ((was != FALSE) != (bOn != FALSE)) SendMessageW(bar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? 1 : 0, 0));
    }
}

void CCmdUI::SetCheck(int nCheck) {
    m_bChecked = true;
    if (m_pMenu) {
        CheckMenuItem(m_pMenu, m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther && m_pOther->m_hWnd) {
        HWND bar = m_pOther->m_hWnd;
        BOOL was = BOOL(SendMessageW(bar, TB_ISBUTTONCHECKED, m_nID, 0));
        if ((was != FALSE) != (nCheck != 0)) SendMessageW(bar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck ? 1 : 0, 0));
    }
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCWSTR text) {
    if (m_pMenu && text) {
        UINT state = GetMenuState(m_pMenu, m_nIndex, MF_BYPOSITION);
        // The item is rebuilt as a string that keeps its grayed and checked flags. Bars have no
        // text, so only menus change.
        ModifyMenuW(m_pMenu, m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), m_nID, text);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
    if (!target) return FALSE;
    BOOL handled = target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && disableIfNoHandler) {
        // The local's address only makes pHandlerInfo non-null, which turns the second OnCmdMsg
        // into an existence check. Its result becomes the enabled state.
        char probe = 0;
        Enable(target->OnCmdMsg(m_nID, CN_COMMAND, nullptr, &probe));
    }
    return handled;
}
