// The painted keypad: a page is painted once into its page buffer (mode
// switch, CH key, skin change) and every paint copies it; a touched key is
// drawn pressed straight to the screen through the small work bitmap, and
// releasing the pen repaints that key from the buffer.
#include "calculator/graph/graph_dlg.h"
#include "calculator/res/ids.h"
#include "calculator/view/calc_view.h"
#include "calculator/view/keypad_layout.h"
#include "calculator/view/modes.h"
#include "platform/classlib/app.h"

namespace {

// Maps a key's class to the colour role of its released label. A value outside the four classes
// falls back to the digit role.
int ReleasedRole(keypad::KeyClass c) {
    switch (c) {
        case keypad::KeyClass::Digit: return kRoleDigit;
        case keypad::KeyClass::Operator: return kRoleOperator;
        case keypad::KeyClass::Enter: return kRoleEnter;
        case keypad::KeyClass::TopRow: return kRoleTopRow;
    }
    return kRoleDigit;
}

// Relies on each pressed role lying as far from its released role as kRoleDigitPressed lies from
// kRoleDigit.
int PressedRole(keypad::KeyClass c) { return ReleasedRole(c) + (kRoleDigitPressed - kRoleDigit); }

// The key index under a point on a page, or -1.
int KeyAt(int page, CPoint point) {
    // Keys are tested in index order against half-open rectangles, so a point on a shared edge
    // belongs to the key on its right or below, and the first match wins.
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    for (int i = 0; i < keypad::KeyCount(page); ++i) {
        const RECT r = keypad::KeyRect(thirtyFive, i);
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
    }
    return -1;
}

bool Contains(const RECT& r, CPoint p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

void CCalcView::DrawLabel(CDC& dc, const RECT& rect, const char16_t* text, COLORREF colour) {
    // DrawText needs a writable rectangle, so the label is drawn into a copy; -1 means the text
    // runs to its terminating null.
    RECT r = rect;
    dc.SetTextColor(colour);
    dc.DrawText(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CCalcView::DrawKeypadPage(int page) {
    // Only a valid page is painted. Pages with thirty-five keys share one buffer and all others
    // share the other, so painting a page overwrites the buffer of any page of the same size.
    if (!keypad::IsPage(page)) return;
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    const bool army = m_settings.skin == kSkinArmy;
    CClientDC screen(this);
    CDC dc, faces;
    dc.CreateCompatibleDC(&screen);
    faces.CreateCompatibleDC(&screen);
    CBitmap* oldPage = dc.SelectObject(thirtyFive ? &m_page35 : &m_page25);
    CBitmap* oldFace = faces.SelectObject(&m_faceReleased);
    CFont* oldFont = dc.SelectObject(&m_keyFont);
    dc.SetBkMode(TRANSPARENT);
    RECT client;
    GetClientRect(&client);
    // The whole client area is filled with the background before the faces go on, so nothing of
    // the page painted before remains.
    dc.FillSolidRect(&client, m_colours[kRoleBackground]);
    for (int i = 0; i < keypad::KeyCount(page); ++i) {
        // Key index 4 gets no face or label in the page buffer.
        if (i == 4) continue;
        const RECT key = keypad::KeyRect(thirtyFive, i);
        const SIZE face = keypad::FaceSize(thirtyFive, i);
        ::StretchBlt(dc, key.left, key.top, face.cx, face.cy, faces, 0, 0, 40, 25, SRCCOPY);
        DrawLabel(dc, keypad::LabelRect(thirtyFive, i, army), keypad::Label(page, i),
                  m_colours[ReleasedRole(keypad::ClassOf(thirtyFive, i))]);
    }
    // The old objects are selected back before the memory DCs go out of scope, so the buffers,
    // face bitmap and font are never left selected into a destroyed DC.
    dc.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    dc.SelectObject(oldPage);
}

void CCalcView::PressKeyAt(CPoint point) {
    const int page = CurrentPage();
    const int index = KeyAt(page, point);
    if (index < 0) {
        // A pen-down between keys forgets the key pressed before, so lifting
        // the pen on that key later does not make it act.
        m_pressedKey = RECT{0, 0, 0, 0};
        return;
    }
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    const bool army = m_settings.skin == kSkinArmy;
    m_pressedKey = keypad::KeyRect(thirtyFive, index);
    const SIZE face = keypad::FaceSize(thirtyFive, index);

    CClientDC screen(this);
    CDC work, faces;
    work.CreateCompatibleDC(&screen);
    faces.CreateCompatibleDC(&screen);
    CBitmap* oldWork = work.SelectObject(&m_work);
    CBitmap* oldFace = faces.SelectObject(&m_facePressed);
    ::StretchBlt(work, 0, 0, face.cx, face.cy, faces, 0, 0, 40, 25, SRCCOPY);
    CFont* oldFont = work.SelectObject(&m_keyFont);
    work.SetBkMode(TRANSPARENT);
    DrawLabel(work, keypad::PressedLabelRect(thirtyFive, index, army), keypad::Label(page, index),
              m_colours[PressedRole(keypad::ClassOf(thirtyFive, index))]);
    screen.BitBlt(m_pressedKey.left, m_pressedKey.top, face.cx, face.cy, &work, 0, 0, SRCCOPY);
    work.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    work.SelectObject(oldWork);
}

// ---- Pen input ------------------------------------------------------------------

void CCalcView::OnLButtonDown(UINT, CPoint point) {
    // The pen-down point is kept so OnMouseMove can press the same key again later.
    m_penDown = point;
    PressKeyAt(point);
}

// The second tap of a quick double tap arrives as a double click and is pressed like any tap.
void CCalcView::OnLButtonDblClk(UINT, CPoint point) {
    m_penDown = point;
    PressKeyAt(point);
}

void CCalcView::OnMouseMove(UINT nFlags, CPoint point) {
    // Moves matter only while the button is held over a pressed key. Leaving the key repaints it
    // released from the buffer without erasing, and coming back draws it pressed again from the
    // first point. The pressed rectangle stays set throughout.
    if (!(nFlags & MK_LBUTTON) || ::IsRectEmpty(&m_pressedKey)) return;
    if (Contains(m_pressedKey, point))
        PressKeyAt(m_penDown);
    else
        InvalidateRect(&m_pressedKey, FALSE);
}

void CCalcView::OnLButtonUp(UINT, CPoint point) {
    // A key acts only if the pen is lifted inside the key it went down on; an empty pressed
    // rectangle contains no point.
    if (Contains(m_pressedKey, point)) {
        // A key may run a modal window (the graph) or a long program; a
        // close asked for meanwhile waits for the key to be done.
        CModalScope keyRuns;
        DispatchKey(point);
    }
    if (!m_hWnd) return;  // OFF closed the view
    // Only the pressed key differs from the page buffer; a key that changes
    // the page (CH) has invalidated the whole view itself.
    if (!::IsRectEmpty(&m_pressedKey)) InvalidateRect(&m_pressedKey, FALSE);
}

// ---- Key actions ------------------------------------------------------------------

void CCalcView::DispatchKey(CPoint point) {
    const int page = CurrentPage();
    const int index = KeyAt(page, point);
    if (index < 0) return;
    const keypad::KeyAction a = keypad::ActionOf(page, index);
    switch (a.action) {
        case keypad::Action::None: break;
        case keypad::Action::Code:
            // In Notation mode, operator keys and other keys are inserted by separate routines;
            // every other mode inserts the key's text.
            if (m_settings.mode != kModeNotation)
                InsertKeyText(a.code);
            else if (keypad::IsNotationOperator(a.code))
                InsertNotationOperator(a.code);
            else
                InsertNotationKey(a.code);
            break;
        case keypad::Action::Enter:
            if (m_settings.mode == kModeCalculator || m_settings.mode == kModeEngineering) EnterCalculation();
            else if (m_settings.mode == kModeNotation) ConvertNotation();
            else if (m_settings.mode == kModeProgramming) RunProgram();
            else if (m_settings.mode == kModeUnits) ConvertUnits();
            else if (m_settings.mode == kModeExchange) ConvertCurrency();
            else if (m_settings.mode == kModeGraph) {
                // The graph window gets the texts of the value, amount and four limit edits, with
                // the angle unit and the label font, and runs modally until closed.
                CGraphDlg graphWindow(GraphInputs{WindowText(m_value), WindowText(m_amount), WindowText(m_limits[0]),
                                                  WindowText(m_limits[1]), WindowText(m_limits[2]),
                                                  WindowText(m_limits[3]), m_settings.angle},
                                      m_labelFont);
                graphWindow.DoModal();
            }
            break;
        case keypad::Action::Off:
            // A quit message with exit code 18 is queued, and WM_CLOSE is then sent, which closes
            // the view at once. This is why OnLButtonUp checks m_hWnd afterwards.
            PostQuitMessage(18);
            SendMessage(WM_CLOSE);
            break;
        case keypad::Action::Answer: InsertAnswer(); break;
        case keypad::Action::Delete:
        case keypad::Action::Backspace: {
            // Delete and Backspace are sent as a key press and release posted to whichever window
            // has the focus. The lParam 1 gives a repeat count of one, and 0xC0000001 also sets
            // the previous-state and transition bits a key release carries.
            const WPARAM vk = a.action == keypad::Action::Delete ? VK_DELETE : VK_BACK;
            if (HWND focus = ::GetFocus()) {
                ::PostMessageW(focus, WM_KEYDOWN, vk, 1);
                ::PostMessageW(focus, WM_KEYUP, vk, LPARAM(0xC0000001));
            }
            break;
        }
        case keypad::Action::Clear: ClearFocusedEdit(); break;
        case keypad::Action::CycleCh: CycleChPage(); break;
        case keypad::Action::Store1: StoreMemory(1); break;
        case keypad::Action::Load1: RecallMemory(1); break;
        case keypad::Action::Store2: StoreMemory(2); break;
        case keypad::Action::Load2: RecallMemory(2); break;
    }
}

void CCalcView::InsertKeyText(int code) {
    const char16_t* text = keypad::CodeText(code);
    // A key's hint is shown even when no edit has the focus.
    if (const char16_t* hint = keypad::CodeHint(code)) ShowStatusMessage(hint);
    if (m_focusIndex < 0) return;
    CEdit* edit = FocusedEdit(true);
    if (!edit) return;
    // Edits from index 3 on take the text plainly, with no fresh-entry or bracket handling.
    if (m_focusIndex >= 3) {
        edit->ReplaceSel(text, TRUE);
        return;
    }
    if (m_fresh) {
        // On a fresh entry, a continuing key starts from the last answer, and any other key starts
        // an empty entry.
        if (keypad::IsContinuingCode(code, m_focusIndex == 0)) {
            edit->SetWindowText(m_settings.lastAnswer.c_str());
            CaretToEnd(*edit);
        } else {
            edit->SetWindowText(u"");
        }
        m_fresh = false;
    }
    int start = 0, end = 0;
    edit->GetSel(start, end);
    const bool hadSelection = end > start;
    // A selection is copied to the clipboard before the key text replaces it, overwriting what the
    // clipboard held.
    if (hadSelection) edit->Copy();
    edit->ReplaceSel(text, TRUE);
    // For a bracket key the caret moves back before the last inserted character. If text was
    // selected, it is pasted there and the caret steps one past the character after it.
    if (keypad::IsBracketCode(code)) {
        edit->GetSel(start, end);
        edit->SetSel(end - 1, end - 1);
        if (hadSelection) {
            edit->Paste();
            edit->GetSel(start, end);
            edit->SetSel(end + 1, end + 1);
        }
    }
    edit->SendMessage(EM_SCROLLCARET);
}

void CCalcView::InsertAnswer() {
    if (m_settings.mode == kModeNotation) {
        InsertNotationAnswer();
        return;
    }
    CEdit* edit = FocusedEdit(true);
    if (!edit || m_focusIndex < 0) return;
    // Only the first three edits are emptied when fresh before the answer goes in; later ones take
    // it at the caret.
    if (m_focusIndex <= 2 && m_fresh) {
        edit->SetWindowText(u"");
        m_fresh = false;
    }
    edit->ReplaceSel(m_settings.lastAnswer.c_str(), TRUE);
}

void CCalcView::ClearFocusedEdit() {
    if (CEdit* edit = FocusedEdit(true); edit && m_focusIndex >= 0) {
        edit->SetWindowText(u"");
        // Clearing the edit at index 1 or 2 also empties the result. The entry is marked fresh
        // even with no edit focused, and Notation mode's caret and new-number state are reset as
        // well.
        if (m_focusIndex == 1 || m_focusIndex == 2) m_result.SetWindowText(u"");
    }
    m_fresh = true;
    if (m_settings.mode == kModeNotation) {
        m_notationCaret = 0;
        m_notationNewNumber = true;
    }
}

void CCalcView::CycleChPage() {
    if (m_settings.mode == kModeEngineering) {
        // Each CH press steps the page counter, and taking it modulo 3 cycles the pages 0, 1, 2.
        // For example, the third press gives 3 % 3 = 0. Modes other than Engineering and Graph
        // ignore CH.
        m_engineeringPage = ++m_engineeringPresses % 3;
    } else if (m_settings.mode == kModeGraph) {
        m_graphPage = ++m_graphPresses % 3;
    } else {
        return;
    }
    DrawKeypadPage(CurrentPage());
    // The new page is painted into its buffer and the whole view is invalidated without erasing,
    // so OnPaint copies the new page in.
    Invalidate(FALSE);
}
