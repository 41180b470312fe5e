// A mode of the calculator behind one interface: what its page shows (the
// controls it places, the labels painted over the keypad, its keypad page),
// what Enter does, and what its keys, controls and own menu items mean. The
// view holds the current mode and hands it a ModeContext: references to
// the view's controls, the state kept across modes and the status line.
//
// A mode object lives from its mode's entry to the next entry of a mode; what
// must outlive it (the settings, the fresh flag, the history counter, the
// memory slots, the subfunction name) is the view's CalcState. Modes do not
// know one another, the view or its window class; they do not switch modes.
#pragma once
#include <span>
#include <string>

#include "calculator/view/parts/settings.h"
#include "calculator/view/parts/skins.h"
#include "calculator/view/parts/status_line.h"
#include "calculator/view/parts/view_geometry.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/wnd.h"

// The view's controls, by role (ids in calculator/res/ids.h).
struct CalcControls {
    CEdit& entry;                   // 2000
    CEdit& result;                  // 2001, read-only
    CEdit& value;                   // 2002
    CEdit& amount;                  // 2003
    CEdit (&limits)[4];             // 1010 X Max, 1011 X Min, 1012 Y Max, 1013 Y Min
    CComboBox& history;             // 2006
    CComboBox& from;                // 2007
    CComboBox& to;                  // 2008
    CComboBox& category;            // 2009
    CSkinRadioButton (&radios)[4];  // 2010 Hex, 2011 Dec, 2012 Oct, 2013 Bin
};

// Which edit last took the focus: -1 the result (2001), 0 the entry (2000),
// 1 the value (2002), 2 the amount (2003), 3 to 6 the limits (1010-1013).
constexpr int kFocusResult = -1, kFocusEntry = 0, kFocusValue = 1, kFocusAmount = 2, kFocusFirstLimit = 3,
              kFocusLastLimit = 6;

// What the view keeps across modes.
struct CalcState {
    CalcSettings settings;
    // Set right after an answer, a clear or a start: the next key starts a
    // new entry or continues from the answer; cleared once the user types.
    bool fresh = true;
    int focusIndex = kFocusEntry;
    int historyCounter = 1;    // the number of the next EQT/ANS pair
    std::u16string memory[2];  // sto1, sto2
    std::u16string subFunctionName, subFunctionComment;
};

struct ModeContext {
    CWnd& view;
    CalcControls controls;
    CalcState& state;
    StatusLine& status;
    CFont& labelFont;  // the small face of the graph window's labels
    // Where the view lays the calculator out: the places a mode names are
    // the design's.
    const ViewGeometry& geometry;
};

// Where a mode puts one control: left, top, width and height (a combo's
// height includes its drop-down list).
struct Placement {
    int id;
    RECT box;
};

// The three function pages of Engineering and Graph, cycled by CH; each mode
// starts on CH1 whenever it is entered.
struct ChPages {
    int page = 0;     // 0-2: CH1-CH3
    int presses = 0;  // CH presses since the mode was entered
    void Cycle() { page = ++presses % 3; }
};

class CalcMode {
public:
    explicit CalcMode(ModeContext& context) : m_ctx(context) {}
    virtual ~CalcMode() = default;
    CalcMode(const CalcMode&) = delete;
    CalcMode& operator=(const CalcMode&) = delete;

    virtual ModeId Id() const = 0;
    // The keypad page shown now (Engineering and Graph by their CH page).
    virtual int Page() const = 0;
    // The controls the mode places and empties; the others stay collapsed.
    virtual std::span<const Placement> Layout() const = 0;
    // After the layout and the keypad: lists filled, carets placed.
    virtual void Enter() {}
    // The edit the user types into, which takes the focus.
    virtual CEdit& EntryEdit() { return Controls().entry; }
    // Labels painted over the keypad page (the DC holds the view's small
    // face at its scale; Place gives a design rectangle's place).
    virtual void PaintLabels(CDC&) {}
    // A skin change enters the mode again (its controls take the colours).
    virtual bool ReentersForSkin() const { return false; }

    // Enter: the keypad key, and the hardware key where TakesHardwareEnter.
    virtual void OnEnter() = 0;
    virtual bool TakesHardwareEnter() const { return true; }
    // A key standing for a code: its text into the focused edit.
    virtual void OnKeyCode(int code);
    virtual void OnAnswerKey();
    virtual void OnClearKey();
    // CH: true when the page changed and must be painted.
    virtual bool OnChKey() { return false; }
    // sto1, load1, sto2, load2 (slot 1 or 2).
    virtual void OnMemoryKey(int slot, bool store) {}
    // A notification from a control; false when the mode takes none.
    virtual bool OnControl(UINT id, UINT code) { return false; }
    // The menu items: whether one is enabled here (items that belong to a
    // mode are off elsewhere), and what the mode's own items do.
    virtual bool Enables(UINT command) const;
    virtual void OnCommand(UINT command) {}

protected:
    CalcControls& Controls() const { return m_ctx.controls; }
    CalcState& State() const { return m_ctx.state; }
    CalcSettings& Settings() const { return m_ctx.state.settings; }
    StatusLine& Status() const { return m_ctx.status; }
    RECT Place(const RECT& design) const { return m_ctx.geometry.Rect(design); }
    int Angle() const { return static_cast<int>(m_ctx.state.settings.angle); }
    // The edit of the focus index; the limits only when asked for.
    CEdit* FocusedEdit(bool includeLimits) const;
    // The frame, the parent of the mode's dialogs.
    CWnd* DialogParent() const { return m_ctx.view.GetParent(); }

    ModeContext& m_ctx;
};

// The text of a window (an edit's content).
std::u16string WindowText(const CWnd& window);
// Puts the caret at the end of an edit's text.
void CaretToEnd(CEdit& edit);
// The edit of a focus index among the controls (null for none, and for the
// limits unless asked for).
CEdit* EditOfFocus(const CalcControls& controls, int focusIndex, bool includeLimits);
