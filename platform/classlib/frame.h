// CFrameWnd: the program's main window. LoadFrame takes its title, icon and
// accelerators from one resource id; bars sit along the top and bottom and
// the view fills the rest. Commands go to the active view (which passes them
// to its document), then the frame, then the application; menus and bar
// buttons are kept current through the same route (CCmdUI). When the main
// frame ends, the program ends; a WM_CLOSE that reaches the main frame while
// a modal loop runs waits for the loop to end (CModalScope, app.h).
#pragma once
#include "platform/classlib/wnd.h"

class CDocument;
class CDocTemplate;
class CView;
class CControlBar;

// Set in LoadFrame's style: the title shows the document's name too.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

// Makes cs use the frame class `className`, registering it on first use: the
// program's icon `iconId`, double clicks, redrawn when resized, the window
// colour behind. Other processes find a program's frame by this class.
BOOL AfxUseFrameClass(CREATESTRUCTW& cs, const char16_t* className, UINT iconId);

// What a frame needs to make its view: the view's class and its document.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
    CDocTemplate* m_pNewDocTemplate = nullptr;
    CFrameWnd* m_pCurrentFrame = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
public:
    CFrameWnd() = default;

    HACCEL m_hAccelTable = nullptr;

    // Creates the frame over the work area with string `nIDResource` as its
    // title (the text before any '\n'), icon and accelerators of that id.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PostNcDestroy() override;

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pView, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    // Places the bars and the view in the client area.
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    // The initial update of the frame's views, and showing the frame.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Brings the bars' buttons up to date (idle time).
    void OnUpdateControlBars();
    void SetTitle(LPCWSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }

    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnSize(UINT nType, int cx, int cy);
    void OnClose();
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    // A top-level frame ends where the input panel begins, and takes the
    // room back when the panel goes.
    void OnSettingChange(UINT uFlags, LPCWSTR lpszSection);
    LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);

protected:
    virtual BOOL OnCreateClient(LPCREATESTRUCTW lpcs, CCreateContext* pContext);
    CString m_strTitle;
    UINT m_nIDHelp = 0;
    DWORD m_frameStyle = 0;

    DECLARE_MESSAGE_MAP()

private:
    CView* m_pViewActive = nullptr;
};
