// A small program for the back-end tests: a 6 x 7 grid of 40-pixel cells.
// A tap toggles a cell blue; arrow keys move a red cursor cell; Enter toggles
// the cursor's cell; typed letters are kept; command 100 clears the grid; a
// 500 ms timer counts ticks. On exit it prints its state.
#include <cstdio>
#include <string>

#include "platform/base/text.h"
#include "platform/display/display.h"
#include "platform/user/user.h"

namespace {

// Each cell is 40 pixels square, so the grid covers 240 by 280 pixels; dividing a point by kCell
// gives its column and row, e.g. (95, 130) falls in column 2, row 3.
constexpr int kCell = 40, kCols = 6, kRows = 7;
// Indexed [row][column]; being a global it starts zeroed, so every cell starts off.
bool g_on[kRows][kCols];
// The cursor starts at the top-left cell; g_ticks is printed at exit as the number of timer ticks
// seen.
int g_cx = 0, g_cy = 0, g_ticks = 0;
std::u16string g_typed;

LRESULT CALLBACK GridProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CREATE: SetTimer(h, 1, 500, nullptr); return 0;
        case WM_TIMER: ++g_ticks; return 0;
        case WM_LBUTTONDOWN: {
            // The casts through int16_t sign-extend the packed coordinates; a point beyond the
            // grid, e.g. x = 250 giving column 6, fails the check below and toggles nothing.
            int x = int(int16_t(LOWORD(l))), y = int(int16_t(HIWORD(l)));
            int c = x / kCell, r = y / kCell;
            if (c >= 0 && c < kCols && r >= 0 && r < kRows) {
                g_on[r][c] = !g_on[r][c];
                // Only the tapped cell is repainted: column 2, row 1 invalidates x 80..120, y
                // 40..80.
                RECT cell{c * kCell, r * kCell, (c + 1) * kCell, (r + 1) * kCell};
                InvalidateRect(h, &cell, TRUE);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            // The old position is kept so that an arrow at the edge, which moves nothing, causes
            // no repaint.
            int ox = g_cx, oy = g_cy;
            if (w == VK_RIGHT && g_cx < kCols - 1) ++g_cx;
            if (w == VK_LEFT && g_cx > 0) --g_cx;
            if (w == VK_DOWN && g_cy < kRows - 1) ++g_cy;
            if (w == VK_UP && g_cy > 0) --g_cy;
            // The whole window is invalidated because both the old and the new cursor cells must
            // be redrawn.
            if (ox != g_cx || oy != g_cy) InvalidateRect(h, nullptr, TRUE);
            return 0;
        }
        case WM_CHAR:
            // Enter reaches the window as the character '\r' made by TranslateMessage. Other
            // control characters below 0x20, such as backspace or tab, are neither kept nor acted
            // on.
            if (w == u'\r') {
                g_on[g_cy][g_cx] = !g_on[g_cy][g_cx];
                InvalidateRect(h, nullptr, TRUE);
            } else if (w >= 0x20) {
                g_typed.push_back(char16_t(w));
            }
            return 0;
        case WM_COMMAND:
            // Only command id 100 is handled; any other id is ignored.
            if (LOWORD(w) == 100) {
                for (auto& row : g_on)
                    for (bool& b : row) b = false;
                InvalidateRect(h, nullptr, TRUE);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            // The brushes live only for this paint and are deleted before EndPaint.
            HBRUSH line = CreateSolidBrush(RGB(128, 128, 128));
            HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    // The fill starts one pixel inside the cell so it does not cover the grid line
                    // on its left and top. The lines are drawn afterwards, so they stay visible
                    // over the fills.
                    RECT cell{c * kCell + 1, r * kCell + 1, (c + 1) * kCell, (r + 1) * kCell};
                    if (g_on[r][c]) FillRect(dc, &cell, blue);
                    if (r == g_cy && c == g_cx) {
                        // The red mark is 9 by 9 pixels at offsets 15 to 24 from the fill's
                        // corner, close to the middle of the cell.
                        RECT mark{cell.left + 15, cell.top + 15, cell.left + 24, cell.top + 24};
                        FillRect(dc, &mark, red);
                    }
                }
            // kCols + 1 one-pixel lines at x = 0, 40, ..., 240, which also close the grid's right
            // edge.
            for (int i = 0; i <= kCols; ++i) {
                RECT v{i * kCell, 0, i * kCell + 1, kRows * kCell};
                FillRect(dc, &v, line);
            }
            for (int i = 0; i <= kRows; ++i) {
                RECT hz{0, i * kCell, kCols * kCell, i * kCell + 1};
                FillRect(dc, &hz, line);
            }
            DeleteObject(reinterpret_cast<HGDIOBJ>(line));
            DeleteObject(reinterpret_cast<HGDIOBJ>(blue));
            DeleteObject(reinterpret_cast<HGDIOBJ>(red));
            EndPaint(h, &ps);
            return 0;
        }
        // The 7 becomes the WM_QUIT wParam that GridMain returns as its result.
        case WM_DESTROY: PostQuitMessage(7); return 0;
        default: return DefWindowProcW(h, msg, w, l);
    }
}

int GridMain(const std::u16string& commandLine) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = GridProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"GridTest";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"GridTest", u"Grid", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    // Without a window the program returns 1 at once, without entering the message loop or
    // printing anything.
    if (!h) return 1;
    MSG m;
    // GetMessageW returns 0 on WM_QUIT, which ends the loop. TranslateMessage turns key presses
    // into the WM_CHAR messages that Enter and typing depend on.
    while (GetMessageW(&m, nullptr, 0, 0)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    // The on-cells are collected in row-major order as " column,row", e.g. (1,0) and (0,2) print
    // "on= 1,0 0,2".
    std::string on;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            if (g_on[r][c]) on += " " + std::to_string(c) + "," + std::to_string(r);
    std::printf("args=%s\non=%s\ncursor=%d,%d\ntyped=%s\nticks=%d\n", Utf16ToUtf8(commandLine).c_str(), on.c_str(),
                g_cx, g_cy, Utf16ToUtf8(g_typed).c_str(), g_ticks);
    // m.wParam holds the PostQuitMessage code: 7 when the window is destroyed, or whatever code
    // another caller posted.
    return int(m.wParam);
}

}  // namespace

// GridMain is handed to display::RunProgram as the program's body; the command line it receives is
// what it prints as args=.
int main(int argc, char** argv) { return display::RunProgram(argc, argv, GridMain); }
