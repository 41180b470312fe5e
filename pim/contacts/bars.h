// The two strips above the contact list, painted: the contact bar (the
// layout button with the current layout's caption and the search edit's
// box) and the letter tab bar ("#ab" to "xyz"). Their controls and taps are
// not here; they only show where they will be and what they will say.
#pragma once
#include "platform/classlib/wnd.h"

namespace addrix {

class CContactBar : public CWnd {
public:
    // The caption shown on the layout button.
    void SetLayout(int layout);
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    int m_layout = 0;
};

class CAbcBar : public CWnd {
public:
    BOOL Create(CWnd* parent, const RECT& rect, UINT id);

protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

}  // namespace addrix
