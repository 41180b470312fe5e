// CCalcView: the calculator's one view, a child of the frame. It owns every
// control of every mode, the painted keypad, the settings and the status
// line, and holds the current mode (view/modes), to which it hands its keys,
// its Enter, the notifications of its controls and the menu items that
// belong to a mode. It does not know what a mode does.
#pragma once
#include <memory>
#include <string>

#include "calculator/view/modes/calc_mode.h"
#include "calculator/view/parts/keypad_painter.h"
#include "calculator/view/parts/settings.h"
#include "calculator/view/parts/skins.h"
#include "calculator/view/parts/status_line.h"
#include "calculator/view/parts/view_geometry.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/wnd.h"

class CCalcView : public CWnd {
public:
    CCalcView();
    ~CCalcView() override;

    // ---- Reports (status line) ----
    // A usage hint for 2 seconds in the narrow status line.
    void ShowStatusMessage(const std::u16string& text) { m_statusLine.ShowMessage(text); }
    // An error for 2 seconds in the wide status line, at y 89 (or 94).
    void ShowStatusError(const std::u16string& text, int y = StatusLine::kErrorY) { m_statusLine.ShowError(text, y); }
    void HideStatusLine() { m_statusLine.Hide(); }

    // ---- State ----
    ModeId Mode() const { return m_state.settings.mode; }
    int Figures() const { return m_state.settings.figures; }
    SkinId Skin() const { return m_state.settings.skin; }
    AngleUnit Angle() const { return m_state.settings.angle; }
    const std::u16string& LastAnswer() const { return m_state.settings.lastAnswer; }
    const CalcSettings& Settings() const { return m_state.settings; }
    COLORREF SkinColour(SkinRole role) const { return m_keypad.Colour(role); }
    bool Fresh() const { return m_state.fresh; }
    int FocusIndex() const { return m_state.focusIndex; }
    int HistoryCounter() const { return m_state.historyCounter; }
    const RECT& PressedKeyRect() const { return m_keypad.PressedKey(); }
    // Where the calculator lies in the view (its design scaled to fit).
    const ViewGeometry& Geometry() const { return m_geometry; }
    // The keypad page shown now (Engineering and Graph by their CH page).
    int CurrentPage() const;
    // The current mode, as the class that acts for it.
    CalcMode& CurrentMode() const { return *m_mode; }

    // ---- Operations ----
    // Enters a mode: its menu bar, its controls placed and emptied (every
    // other one collapsed), its keypad page, the focus in the edit the user
    // types into. A number outside the seven does nothing.
    void EnterMode(ModeId mode);
    void LoadSkin(SkinId skin, bool repaint);
    void DrawKeypadPage(int page) { m_keypad.DrawPage(page); }
    // Performs the key under the point on the current page.
    void DispatchKey(CPoint point);

    // The controls, by role.
    CComboBox m_history;           // 2006
    CComboBox m_fromCombo;         // 2007
    CComboBox m_toCombo;           // 2008
    CComboBox m_categoryCombo;     // 2009
    CSkinEdit m_status;            // 2004
    CEdit m_entry;                 // 2000
    CEdit m_result;                // 2001
    CEdit m_value;                 // 2002
    CEdit m_amount;                // 2003
    CEdit m_limits[4];             // 1010 X Max, 1011 X Min, 1012 Y Max, 1013 Y Min
    CSkinRadioButton m_radios[4];  // 2010 Hex, 2011 Dec, 2012 Oct, 2013 Bin

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    // Commands and notifications.
    void OnModeSwitch(UINT id);
    void OnUpdateModeSwitch(CCmdUI* ui);
    void OnSkinCommand(UINT id);
    void OnFiguresCommand(UINT id);
    void OnUpdateFiguresCommand(CCmdUI* ui);
    void OnInputCommand(UINT id);
    void OnUpdateInputCommand(CCmdUI* ui);
    void OnEditCommand(UINT id);
    void OnEntryChange();
    void OnEditFocus(UINT id);
    // The items that belong to one mode: the current mode's, or disabled.
    void OnModeItem(UINT id);
    void OnUpdateModeItem(CCmdUI* ui);

    DECLARE_MESSAGE_MAP()

private:
    void CreateControls();
    void HideAllControls();
    // Moves the current mode's controls to their places.
    void PlaceControls();
    // The calculator laid out anew for a view of cx x cy: keys, fonts,
    // controls and the page buffers at the new scale.
    void Relayout(int cx, int cy);

    CalcState m_state;
    ViewGeometry m_geometry;
    StatusLine m_statusLine{m_status, *this, m_geometry};
    KeypadPainter m_keypad;
    // Made once: the small face of the graph window's labels.
    CFont m_labelFont;
    // The same face at the view's scale, for the labels painted over the
    // keypad; and the controls' face at that scale (none at the design's
    // size, where they keep their own).
    CFont m_paintFont;
    CFont m_controlFont;
    CPoint m_penDown;
    ModeContext m_context;
    std::unique_ptr<CalcMode> m_mode;
};

// The program's one view (through the main window's frame), or null.
CCalcView* GetCalcView();
