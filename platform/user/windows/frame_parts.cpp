/*
 * Works out where a window's frame parts lie and which part a screen point falls on. CaptionRect
 * places the caption bar inside the border, in points relative to the window's top-left corner.
 * CaptionButtons then lays out the buttons inside that bar from right to left. NonClientHitLocked
 * uses both, together with the client rectangle and the scroll-bar width, to give the HT* code
 * under the pen.
 */
#include "platform/user/windows/frame_parts.h"

namespace user::detail {

std::vector<CaptionButton> CaptionButtons(DWORD style, DWORD exStyle, const RECT& caption) {
    std::vector<CaptionButton> out;
    // Each button is the caption's height less 3 points above and below, with 3-point gaps. For a
    // caption from 0 to 26 with right edge 240, h is 20 and close covers 217..237; OK, 8 points
    // wider, covers 186..214.
    int h = caption.bottom - caption.top - 6;
    int right = caption.right - 3;
    auto add = [&](int hit, int width) {
        out.push_back(CaptionButton{hit, RECT{right - width, caption.top + 3, right, caption.top + 3 + h}});
        right -= width + 3;
    };
    if (style & WS_SYSMENU) add(HTCLOSE, h);
    if (exStyle & WS_EX_CAPTIONOKBTN) add(HTOKBUTTON, h + 8);
    if (exStyle & WS_EX_CONTEXTHELP) add(HTHELP, h);
    return out;
}

RECT CaptionRect(DWORD style, DWORD exStyle, const RECT& windowRect) {
    int b = ClientBorder(style, exStyle);
    int width = windowRect.right - windowRect.left;
    return RECT{b, b, width - b, b + CaptionHeight(style)};
}

// Checks run in order: outside the window, client area, caption and its buttons, the scroll-bar
// bands beside and below the client area, then border for anything left.
int NonClientHitLocked(const Window* w, POINT screen) {
    RECT wr = ScreenRectOf(w);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    POINT origin = ClientOrigin(w);
    RECT client = ClientRectOf(w);
    OffsetRect(&client, origin.x, origin.y);
    if (PtInRect(&client, screen)) return HTCLIENT;
    POINT local{screen.x - wr.left, screen.y - wr.top};
    RECT caption = CaptionRect(w->style, w->exStyle, wr);
    // A window without a caption gives an empty bar, which is skipped.
    if (caption.bottom > caption.top && PtInRect(&caption, local)) {
        for (const CaptionButton& b : CaptionButtons(w->style, w->exStyle, caption))
            if (PtInRect(&b.rect, local)) return b.hit;
        return HTCAPTION;
    }
    int t = GetSystemMetrics(SM_CXVSCROLL);
    if ((w->style & WS_VSCROLL) && screen.x >= client.right && screen.x < client.right + t && screen.y >= client.top &&
        screen.y < client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && screen.y >= client.bottom && screen.y < client.bottom + t &&
        screen.x >= client.left && screen.x < client.right)
        return HTHSCROLL;
    return HTBORDER;
}

}  // namespace user::detail
