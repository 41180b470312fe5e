// Ovira's frame: what outlives a single picture. The device's image list,
// the settings and the annotation pen (what it shares with the view and the
// document: gallery_frame.h), the hardware-button hotkeys and the two bars
// (the command bar at the top; the bottom toolbar, hidden until asked for).
#pragma once
#include "gallery/program/gallery_frame.h"
#include "platform/classlib/bars.h"

class COviraView;

// The hardware buttons' hotkeys: ids 0xC1 to 0xC4, each the button's own key.
inline constexpr int kFirstHotkey = 0xC1;
inline constexpr int kHotkeyCount = 4;

class CMainFrame : public CGalleryFrame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    bool m_bottomBarShown = false;
    CCeCommandBar m_commandBar;
    CToolBar m_bottomBar;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnClose();
    // The caption is the document's to set.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;

    // Appends the pictures below `folder` (ending in "\") to the image list:
    // every name holding a picture's extension, and what is in the folders
    // that do not (storage cards are left to their own scan). -1 when the
    // folder cannot be listed.
    int ScanImageFolder(const CString& folder);
    // Registers and unregisters the four hotkeys to match the settings.
    void UpdateHotkeys();
    void EnableHotkey(int id, bool on);
    // Hides (fullScreen) or shows the bars; the view takes the room they leave.
    void ShowBars(BOOL fullScreen) override;
    void CheckFitButton(BOOL checked) override;
    void ShowBar(CControlBar& bar, BOOL show);
    // (Re)makes the pen from the pen colour and width.
    void MakePen();
    COviraView* GetGalleryView() const;

    LRESULT OnHotKey(WPARAM wParam, LPARAM lParam);
    void OnOptions();
    void OnPenTools();
    void OnViewToolbar();
    void OnUpdateViewToolbar(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()
};
