// CCalcView: the calculator's one view, a child of the frame that owns every
// control of every mode, paints the keypad, keeps the settings and reports
// through its status line. Its work is spread by subject:
//   calc_view.cpp        building, painting, the status line, focus, edit commands
//   keypad.cpp           the painted keypad: painting pages, pressing, key actions
//   modes.cpp            entering a mode, the mode and skin commands, menu checks
//   calculation.cpp      Enter in Calculator and Engineering, the history, Figures, angles
//   programming.cpp      Programming mode: runs, subfunctions, the memory keys
//   unit_conversion.cpp  Unit Conversion and Exchange Rates from the data files
//   notation.cpp         Notation mode: tagged numbers, operators, answers in a base
#pragma once
#include <string>
#include <vector>

#include "calculator/view/settings.h"
#include "calculator/view/skins.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/wnd.h"

class CCalcView : public CWnd {
public:
    CCalcView();
    ~CCalcView() override;

    // ---- Reports (status line) ----
    // A usage hint for 2 seconds in the narrow status line.
    void ShowStatusMessage(const std::u16string& text);
    // An error for 2 seconds in the wide status line, at y 89 (or 94).
    void ShowStatusError(const std::u16string& text, int y = 89);
    void HideStatusLine();

    // ---- State other parts read ----
    int Mode() const { return m_settings.mode; }
    int Figures() const { return m_settings.figures; }
    int Skin() const { return m_settings.skin; }
    int AngleSetting() const { return m_settings.angle; }
    const std::u16string& LastAnswer() const { return m_settings.lastAnswer; }
    const CalcSettings& Settings() const { return m_settings; }
    COLORREF SkinColour(int role) const { return m_colours[role]; }
    bool Fresh() const { return m_fresh; }
    int FocusIndex() const { return m_focusIndex; }
    int HistoryCounter() const { return m_historyCounter; }
    const RECT& PressedKeyRect() const { return m_pressedKey; }
    // The keypad page shown now (Engineering and Graph by their CH page).
    int CurrentPage() const;

    // ---- Operations ----
    void EnterMode(int mode);
    void LoadSkin(int skin, bool repaint);
    void DrawKeypadPage(int page);
    void PressKeyAt(CPoint point);
    void DispatchKey(CPoint point);
    void InsertKeyText(int code);
    void InsertAnswer();
    void ClearFocusedEdit();
    void CycleChPage();
    void EnterCalculation();
    // Notation mode.
    int GetBase() const;  // 16, 10, 8 or 2 by the one radio checked; 0 otherwise
    void InsertNotationKey(int code);
    void InsertNotationOperator(int code);
    void ConvertNotation();
    void InsertNotationAnswer();
    // Programming mode.
    void RunProgram();
    void FillSubFunctionCombo();
    void SetSubFunctionInfo(const std::u16string& name, const std::u16string& comment);
    // The Make dialog's OK: the name and comment kept, the file written.
    void SaveSubFunction(const std::u16string& name, const std::u16string& comment);
    // Replaces the program's selection (the Load dialog's OK).
    void InsertIntoProgram(const std::u16string& text);
    // Unit Conversion and Exchange Rates.
    void LoadUnitCategory(int category);
    void LoadNations();
    std::u16string ComputeRate(const std::u16string& a, const std::u16string& b);
    void ConvertUnits();
    void ConvertCurrency();
    const std::vector<std::u16string>& Factors() const { return m_factors; }
    // The Constant Edit dialog's choice: "(" value ")" into the entry.
    void InsertConstant(const std::u16string& text);
    void StoreMemory(int slot);
    void RecallMemory(int slot);

    // The controls, by role.
    CComboBox m_history;        // 2006
    CComboBox m_fromCombo;      // 2007
    CComboBox m_toCombo;        // 2008
    CComboBox m_categoryCombo;  // 2009
    CSkinEdit m_status;         // 2004
    CEdit m_entry;              // 2000
    CEdit m_result;             // 2001
    CEdit m_value;              // 2002
    CEdit m_amount;             // 2003
    CEdit m_limits[4];          // 1010 X Max, 1011 X Min, 1012 Y Max, 1013 Y Min
    CSkinRadioButton m_radios[4];  // 2010 Hex, 2011 Dec, 2012 Oct, 2013 Bin

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    // Commands and notifications.
    void OnModeCommand(UINT id);
    void OnUpdateModeCommand(CCmdUI* ui);
    void OnSkinCommand(UINT id);
    void OnFiguresCommand(UINT id);
    void OnUpdateFiguresCommand(CCmdUI* ui);
    void OnInputCommand(UINT id);
    void OnUpdateInputCommand(CCmdUI* ui);
    void OnEditCommand(UINT id);
    void OnEntryChange();
    void OnEditFocus(UINT id);
    void OnHistorySelChange();
    void OnHistoryDropDown();
    void OnBaseRadio(UINT id);
    void OnSubFunctionSelChange();
    void OnCategorySelChange();
    void OnUnitSelChange();
    void OnConstants();
    void OnUnitConfiguration();
    void OnCurrencyConfiguration();
    void OnUpdateModeOnly(CCmdUI* ui);
    void OnSubFunctionSave();
    void OnSubFunctionMake();
    void OnSubFunctionLoad();
    void OnUpdateProgrammingOnly(CCmdUI* ui);

    DECLARE_MESSAGE_MAP()

private:
    void CreatePageBuffers();
    void CreateControls();
    void HideAllControls();
    // The edit of the focus index (null for 1010-1013 where asked, and for none).
    CEdit* FocusedEdit(bool includeLimits) const;
    void DrawLabel(CDC& dc, const RECT& rect, const char16_t* text, COLORREF colour);
    void PaintModeLabels(CDC& dc);
    void StartStatusTimer();
    void FillUnitCategories();
    void SelectFactorPair();
    bool FillFactors(const std::u16string& text, const std::u16string& section);
    bool ChosenFactors(std::u16string* from, std::u16string* to) const;
    void ShowRate();

    CalcSettings m_settings;
    COLORREF m_colours[kSkinRoles] = {};
    bool m_fresh = true;
    CPoint m_penDown;
    RECT m_pressedKey{};
    std::u16string m_memory1, m_memory2;  // sto1, sto2
    std::vector<std::u16string> m_factors;  // one per unit or currency of the combos
    std::u16string m_subFunctionComment, m_subFunctionName;
    int m_notationCaret = 0;
    bool m_notationNewNumber = true;
    CBitmap m_page25, m_page35, m_faceReleased, m_facePressed, m_work;
    // Made once: a font per tap or paint cost more than the drawing.
    CFont m_keyFont, m_labelFont;
    int m_focusIndex = 0;
    int m_engineeringPage = 0, m_engineeringPresses = 0, m_graphPage = 0, m_graphPresses = 0;
    int m_historyCounter = 1;
};

// A "Tahoma" font of the swiss family, `height` pixels high.
void CreateTahoma(CFont& font, int height, int weight);
// The text of a window (an edit's content).
std::u16string WindowText(const CWnd& window);
// Puts the caret at the end of an edit's text.
void CaretToEnd(CEdit& edit);

// The program's one view (through the main window's frame), or null.
CCalcView* GetCalcView();
