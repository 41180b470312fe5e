#include "calculator/view/parts/status_line.h"

#include "calculator/res/texts.h"

void StatusLine::ShowMessage(const std::u16string& text) { Show(text, RECT{10, 89, 10 + 75, 89 + 20}); }

void StatusLine::ShowError(const std::u16string& text, int y) {
    Show(numora_texts::Message(text), RECT{10, y, 10 + 220, y + 20});
}

// A later report restarts the timer, so the line leaves 2 seconds after the
// last one.
void StatusLine::Show(const std::u16string& text, const RECT& box) {
    m_owner.SetTimer(kTimer, kShownMs);
    Place(m_geometry.Rect(box));
    m_line.SetWindowText(text.c_str());
}

void StatusLine::Hide() {
    Place(RECT{0, 0, 0, 0});
    m_line.SetWindowText(u"");
    m_owner.KillTimer(kTimer);
}

// Moved with repainting: what the line leaves uncovered (the controls and
// keypad under a wide error, say) is painted again, so no text of an old
// report stays on the screen.
void StatusLine::Place(const RECT& box) {
    m_line.MoveWindow(box.left, box.top, box.right - box.left, box.bottom - box.top, TRUE);
}
