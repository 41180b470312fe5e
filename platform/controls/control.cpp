/*
 * Helpers every control shares: class registration with room for the control's object, text
 * measurement on a borrowed DC, WM_COMMAND and WM_CTLCOLOR* messages to the parent, reading window
 * text, and the handheld's frame and tick. Whatever a helper selects into a DC is put back before
 * the DC is released or the pen is deleted.
 */
#include "platform/controls/control.h"

namespace controls {

bool RegisterControlClass(const char16_t* name, WNDPROC proc, UINT style) {
    WNDCLASSW wc{};
    // A class that already exists counts as success and is left as it is.
    if (GetClassInfoW(nullptr, name, &wc)) return true;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = 4;  // kObjectSlot
    wc.lpszClassName = name;
    return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, name, &wc);
}

HFONT DefaultFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

int FontHeight(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Falls back to 13 pixels when the font reports no positive height.
    return tm.tmHeight > 0 ? int(tm.tmHeight) : 13;
}

SIZE TextExtent(HWND hwnd, HFONT font, std::u16string_view text) {
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size;
}

void NotifyParent(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    SendMessageW(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(control)), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ParentColours(HWND control, HDC dc, UINT ctlColorMessage) {
    // Edit and list box messages get the window colours, the rest get the button colours; because
    // these are set first, they stand unless the parent sets its own.
    bool window = ctlColorMessage == WM_CTLCOLOREDIT || ctlColorMessage == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    HWND parent = GetParent(control);
    HBRUSH brush = nullptr;
    if (parent)
        brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    // A parent that answers zero leaves the brush to DefWindowProcW for the control.
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProcW(control, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    return brush;
}

std::u16string WindowText(HWND hwnd) {
    int n = GetWindowTextLengthW(hwnd);
    if (n <= 0) return {};
    // The extra character is room for the terminator; resizing to GetWindowTextW's count drops it.
    std::u16string text(size_t(n) + 1, u'\0');
    int got = GetWindowTextW(hwnd, text.data(), n + 1);
    text.resize(size_t(std::max(got, 0)));
    return text;
}

void FrameBlack(HDC dc, const RECT& r) { FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))); }

void DrawTick(HDC dc, const RECT& box, COLORREF colour, int thickness) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    // Each pass draws the tick from (3,5) to (5,7) to (10,2), measured from box's corner, one
    // pixel lower than the last pass.
    for (int k = 0; k < thickness; ++k) {
        MoveToEx(dc, box.left + 3, box.top + 5 + k, nullptr);
        LineTo(dc, box.left + 5, box.top + 7 + k);
        LineTo(dc, box.left + 10, box.top + 2 + k);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace controls
