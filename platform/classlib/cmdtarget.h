// The root of everything that takes commands: windows, documents, the
// application. OnCmdMsg looks a command up in the object's message map (its
// class's table, then its bases'); the frame, view and document override it
// to pass the command on along the route view, document, frame, application.
#pragma once
#include "platform/classlib/msgmap.h"
#include "platform/classlib/object.h"

// OnCmdMsg's extra argument for WM_NOTIFY (nCode is MAKELONG(code, WM_NOTIFY)).
struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // nCode: CN_COMMAND (menus, accelerators, button clicks) or a control's
    // notification code; CN_UPDATE_COMMAND_UI with pExtra the CCmdUI;
    // MAKELONG(code, WM_NOTIFY) with pExtra an AFX_NOTIFY. With pHandlerInfo
    // set, only says whether a handler exists, running nothing. TRUE: handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);

    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();

    // The first entry of this object's maps (most derived first) that `match` accepts.
    template <class Match>
    const MessageMapEntry* FindEntry(Match match) const {
        for (const MessageMap* m = GetMessageMap(); m; m = m->base ? m->base() : nullptr)
            for (const MessageMapEntry* e = m->entries; e->kind != MapEntryKind::End; ++e)
                if (match(*e)) return e;
        return nullptr;
    }
};

// A menu item or bar button being kept current. The handler of
// ON_UPDATE_COMMAND_UI says what it should look like; what it said is
// remembered, so a command whose handler disabled it is not run.
class CCmdUI {
public:
    virtual ~CCmdUI() = default;
    UINT m_nID = 0;
    UINT m_nIndex = 0;         // position in the menu or bar
    HMENU m_pMenu = nullptr;   // the pop-up being shown, or null
    CWnd* m_pOther = nullptr;  // the bar, or null

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCWSTR text);

    // Offers this item to `target`'s routing; without an update handler the
    // item is disabled when no command handler exists and `disableIfNoHandler`.
    BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);

    // What the handler said (probe use).
    bool Handled() const { return m_bEnableChanged || m_bChecked; }
    bool Enabled() const { return m_bEnabled; }

protected:
    bool m_bEnableChanged = false;
    bool m_bEnabled = true;
    bool m_bChecked = false;
};
