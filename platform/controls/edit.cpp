// EDIT: single- and multi-line text entry with a selection and a caret,
// typing from the keys and the input panel, cut/copy/paste through the
// device clipboard, one level of undo, a length limit, password, number,
// read-only and case-converting kinds, automatic scrolling and word wrap.
//
// Notifications go to the parent as WM_COMMAND: EN_SETFOCUS, EN_KILLFOCUS,
// EN_UPDATE (changed, before the new text shows), EN_CHANGE (after),
// EN_MAXTEXT (typing refused at the limit or the edge of an unscrolled edit),
// EN_HSCROLL and EN_VSCROLL (scrolled by its scroll bars).
#include "platform/controls/standard.h"

#include <algorithm>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/control.h"
#include "platform/controls/edit_buffer.h"
#include "platform/controls/edit_lines.h"
#include "platform/kernel/memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/gesture.h"
#include "platform/user/menu.h"
#include "platform/user/scroll.h"

namespace controls {
namespace {

// Also the margin EC_USEFONTINFO gives.
constexpr int kMargin = 2;  // between the border and the text, left and right

// One object per edit window. buffer_ holds the text, selection and undo. lines_ is the layout
// Relayout builds from it, and firstLine_ and xOffset_ say what part of that layout shows. Most
// handlers change the buffer, then call Changed or MoveCaret to lay out, scroll and repaint.
class Edit : public ControlBase {
public:
    Edit(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd) {
        // ES_PASSWORD at creation masks with '*'; EM_SETPASSWORDCHAR can change it later.
        if (cs.style & ES_PASSWORD) password_ = u'*';
    }

    ~Edit() {
        // The measuring DC belongs to the object and is recreated when the font changes.
        if (dc_) DeleteDC(dc_);
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_CREATE: return Created(*reinterpret_cast<const CREATESTRUCTW*>(l));
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_SIZE: return Resized();
            case WM_GETDLGCODE: return DlgCode(reinterpret_cast<const MSG*>(l));
            case WM_SETFONT: return SetFont(reinterpret_cast<HFONT>(w), l != 0);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_SETTEXT: return SetText(reinterpret_cast<LPCWSTR>(l));
            case WM_GETTEXT: return GetText(reinterpret_cast<LPWSTR>(l), w);
            // The length counts UTF-16 units, with no terminator.
            case WM_GETTEXTLENGTH: return LRESULT(buffer_.Size());
            case WM_ENABLE: return Repaint(hwnd_, 0);
            case WM_SETFOCUS: return FocusChanged(true);
            case WM_KILLFOCUS: return FocusChanged(false);
            case WM_LBUTTONDOWN: return PenDown(false, w, PenPoint(l));
            case WM_LBUTTONDBLCLK: return PenDown(true, w, PenPoint(l));
            case WM_MOUSEMOVE: return PenDrag(PenPoint(l));
            case WM_LBUTTONUP: return PenUp();
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_KEYDOWN: KeyDown(int(w)); return 0;
            case WM_CHAR: Char(char16_t(w)); return 0;
            case WM_CUT: Cut(); return 0;
            case WM_COPY: Copy(); return 0;
            case WM_PASTE: Paste(); return 0;
            case WM_CLEAR: Clear(); return 0;
            case WM_UNDO:
            case EM_UNDO: return UndoChange();
            case WM_VSCROLL: ScrollBy(SB_VERT, LOWORD(w), HIWORD(w)); return 0;
            case WM_HSCROLL: ScrollBy(SB_HORZ, LOWORD(w), HIWORD(w)); return 0;
            case EM_GETSEL: return GetSel(reinterpret_cast<DWORD*>(w), reinterpret_cast<DWORD*>(l));
            // Both values are sign-extended, so -1 arrives as a negative number.
            case EM_SETSEL: return SetSel(long(LONG(w)), long(LONG(l)));
            case EM_REPLACESEL: return ReplaceSel(reinterpret_cast<LPCWSTR>(l), w != 0);
            case EM_SCROLLCARET: EnsureCaretVisible(); return TRUE;
            case EM_LIMITTEXT: buffer_.SetLimit(size_t(w)); return 0;
            case EM_GETLIMITTEXT: return LRESULT(buffer_.Limit());
            case EM_CANUNDO: return buffer_.CanUndo();
            case EM_EMPTYUNDOBUFFER: buffer_.EmptyUndo(); return 0;
            case EM_GETMODIFY: return buffer_.Modified();
            case EM_SETMODIFY: buffer_.SetModified(w != 0); return 0;
            case EM_SETREADONLY: SetStyleBit(ES_READONLY, w != 0); return Repaint(hwnd_, TRUE);
            case EM_SETPASSWORDCHAR: return SetPasswordChar(char16_t(w));
            case EM_GETPASSWORDCHAR: return password_;
            case EM_GETLINECOUNT: return LRESULT(lines_.size());
            case EM_LINEINDEX: return LineIndex(long(LONG(w)));
            case EM_LINELENGTH: return LineLength(long(LONG(w)));
            // A negative position asks for the line of the selection's start.
            case EM_LINEFROMCHAR: return LRESULT(LineOf(long(LONG(w)) < 0 ? buffer_.SelStart() : size_t(LONG(w))));
            case EM_GETLINE: return GetLine(w, reinterpret_cast<LPWSTR>(l));
            case EM_GETFIRSTVISIBLELINE:
                // A single-line edit answers with the character at the left margin, which moves as
                // the line scrolls sideways.
                return Multiline() ? LRESULT(firstLine_) : LRESULT(CharAtX(lines_[0], kMargin));
            case EM_LINESCROLL: return LineScroll(int(LONG(w)), long(LONG(l)));
            case EM_SCROLL: return ScrollMessage(LOWORD(w));
            case EM_POSFROMCHAR: return PosFromChar(size_t(w));
            case EM_CHARFROMPOS: return CharFromPos(PenPoint(l));
            case EM_GETRECT: return GetRect(reinterpret_cast<RECT*>(l));
            case EM_SETRECT: return SetRect(reinterpret_cast<const RECT*>(l), true);
            case EM_SETRECTNP: return SetRect(reinterpret_cast<const RECT*>(l), false);
            case EM_SETMARGINS: return SetMargins(w, l);
            case EM_GETMARGINS: return MAKELONG(WORD(leftMargin_), WORD(rightMargin_));
            // Tab stops are accepted but change nothing in the layout.
            case EM_SETTABSTOPS: return TRUE;
            case WM_CONTEXTMENU: return ContextMenu(reinterpret_cast<HWND>(w), l);
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    using Line = EditLine;

    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    bool Multiline() const { return Style() & ES_MULTILINE; }
    bool ReadOnly() const { return Style() & ES_READONLY; }
    // Only a multi-line edit with no horizontal scrolling wraps; every other edit scrolls
    // sideways.
    bool Wraps() const { return Multiline() && !(Style() & ES_AUTOHSCROLL) && !(Style() & WS_HSCROLL); }
    HFONT Font() const { return font_ ? font_ : DefaultFont(); }

    LRESULT DlgCode(const MSG* m) const {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (!Multiline()) return code;
        // A multi-line edit keeps every key except Escape, Tab without Ctrl, and Return without
        // Ctrl (unless ES_WANTRETURN); those go back to the dialog.
        code |= DLGC_WANTALLKEYS;
        if (m && m->message == WM_KEYDOWN) {
            bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
            if (m->wParam == VK_ESCAPE || (m->wParam == VK_TAB && !ctrl) ||
                (m->wParam == VK_RETURN && !ctrl && !(Style() & ES_WANTRETURN)))
                code &= ~DLGC_WANTALLKEYS;
        }
        return code;
    }

    // ---- The window's messages ------------------------------------------------

    LRESULT Created(const CREATESTRUCTW& cs) {
        // The window's initial text becomes the buffer's content before the first layout.
        if (cs.lpszName) buffer_.SetText(cs.lpszName);
        Relayout();
        return 0;
    }

    LRESULT Resized() {
        Relayout();
        EnsureCaretVisible();
        return 0;
    }

    LRESULT SetFont(HFONT font, bool redraw) {
        font_ = font;
        // Dropping the DC makes MeasureDC build a new one with the new font and read its metrics
        // again.
        if (dc_) {
            DeleteDC(dc_);
            dc_ = nullptr;
        }
        Relayout();
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    // WM_SETTEXT: a single-line edit tells its parent, as when typed into.
    LRESULT SetText(LPCWSTR text) {
        // Null empties the text. Scrolling returns to the top left, and a multi-line edit sends no
        // notifications here.
        buffer_.SetText(text ? std::u16string_view(text) : std::u16string_view());
        xOffset_ = 0;
        firstLine_ = 0;
        Relayout();
        InvalidateRect(hwnd_, nullptr, FALSE);
        if (!Multiline()) {
            NotifyParent(hwnd_, EN_UPDATE);
            NotifyParent(hwnd_, EN_CHANGE);
        }
        return TRUE;
    }

    LRESULT GetText(LPWSTR buf, WPARAM room) {
        if (!buf || room == 0) return 0;
        // At most room - 1 characters are copied and the result is always zero-terminated; with
        // room 5 and 10 characters held, 4 are copied and 4 returned.
        size_t n = std::min<size_t>(buffer_.Size(), room - 1);
        std::copy_n(buffer_.Text().data(), n, buf);
        buf[n] = 0;
        return LRESULT(n);
    }

    LRESULT FocusChanged(bool focused) {
        focused_ = focused;
        // Losing focus ends a drag, so later pen moves no longer extend the selection.
        if (!focused) dragging_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        NotifyParent(hwnd_, focused ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    }

    LRESULT PenUp() {
        if (dragging_) {
            dragging_ = false;
            ReleaseCapture();
        }
        return 0;
    }

    LRESULT CaptureChanged(HWND taker) {
        // Any other window taking capture ends the drag.
        if (taker != hwnd_) dragging_ = false;
        return 0;
    }

    LRESULT GetSel(DWORD* start, DWORD* end) {
        if (start) *start = DWORD(buffer_.SelStart());
        if (end) *end = DWORD(buffer_.SelEnd());
        // The pointers get the full positions; the packed answer caps each one at 0xFFFF.
        return MAKELONG(WORD(std::min<size_t>(buffer_.SelStart(), 0xFFFF)),
                        WORD(std::min<size_t>(buffer_.SelEnd(), 0xFFFF)));
    }

    // EM_SETSEL: a negative start takes the selection away, a negative end
    // selects to the end.
    LRESULT SetSel(long start, long end) {
        if (start < 0) {
            buffer_.Select(buffer_.Caret(), buffer_.Caret());
        } else {
            size_t s = size_t(start), e = end < 0 ? buffer_.Size() : size_t(end);
            buffer_.Select(s, e);
        }
        // After a new selection, Up and Down measure their column from the new caret.
        goalX_ = -1;
        // Only a single-line edit scrolls to the caret here.
        if (!Multiline()) EnsureCaretVisible();
        return Repaint(hwnd_, 0);
    }

    LRESULT ReplaceSel(LPCWSTR text, bool undoable) {
        // Null replaces the selection with nothing. A program's replacement never beeps, because
        // fromUser is false.
        Insert(text ? std::u16string_view(text) : std::u16string_view(), undoable, false, false);
        return 0;
    }

    void SetStyleBit(DWORD bit, bool on) {
        DWORD style = Style();
        style = on ? style | bit : style & ~bit;
        SetWindowLongW(hwnd_, GWL_STYLE, LONG_PTR(LONG(style)));
    }

    LRESULT SetPasswordChar(char16_t c) {
        password_ = c;
        // A zero character clears ES_PASSWORD and shows the text; the full Relayout clears the
        // mask cache, so a new character takes effect.
        SetStyleBit(ES_PASSWORD, password_ != 0);
        Relayout();
        return Repaint(hwnd_, 0);
    }

    // EM_LINEINDEX: where a line starts (-1: the caret's line); -1 past the last.
    LRESULT LineIndex(long line) {
        if (line < 0) line = long(LineOf(buffer_.Caret()));
        // Past the last line the answer is -1.
        return size_t(line) < lines_.size() ? LRESULT(lines_[size_t(line)].start) : -1;
    }

    // EM_LINELENGTH: the length of the line holding a position (-1: the selection's start).
    LRESULT LineLength(long index) {
        size_t pos = index < 0 ? buffer_.SelStart() : size_t(index);
        return LRESULT(lines_[LineOf(pos)].length);
    }

    // EM_GETLINE: the buffer's first character says how many it holds.
    LRESULT GetLine(WPARAM li, LPWSTR buf) {
        if (!buf || li >= lines_.size()) return 0;
        // The room is read from the buffer's first character before that character is overwritten.
        // A terminator is added only if room remains: with room 10 and a 4-character line, 4
        // characters, a zero, and 4 returned.
        size_t room = buf[0];
        const Line& line = lines_[li];
        size_t n = std::min(room, line.length);
        std::copy_n(buffer_.Text().data() + line.start, n, buf);
        if (n < room) buf[n] = 0;
        return LRESULT(n);
    }

    LRESULT LineScroll(int characters, long lines) {
        // Characters are turned into pixels with the font's average width.
        ScrollTo(xOffset_ + characters * AverageWidth(), long(firstLine_) + lines);
        return TRUE;
    }

    // EM_SCROLL: a scroll bar code; the lines it moved, with TRUE.
    LRESULT ScrollMessage(WORD code) {
        if (!Multiline()) return 0;
        size_t before = firstLine_;
        ScrollBy(SB_VERT, code, 0);
        long moved = long(firstLine_) - long(before);
        // The lines moved are cut to 16 signed bits in the low word, with TRUE in the high word.
        return MAKELONG(WORD(int16_t(moved)), TRUE);
    }

    LRESULT PosFromChar(size_t pos) {
        // A position past the end is taken as the end; both coordinates are packed as signed
        // 16-bit values.
        POINT p = PointOf(std::min(pos, buffer_.Size()));
        return MAKELONG(WORD(int16_t(p.x)), WORD(int16_t(p.y)));
    }

    LRESULT CharFromPos(POINT p) {
        size_t pos = CharAt(p);
        // The character and its line are packed together, each capped at 0xFFFF.
        return MAKELONG(WORD(std::min<size_t>(pos, 0xFFFF)), WORD(std::min<size_t>(LineOf(pos), 0xFFFF)));
    }

    LRESULT GetRect(RECT* r) {
        if (r) *r = FormatRect();
        return 0;
    }

    // EM_SETRECT and EM_SETRECTNP (no redraw): the text's rectangle, or
    // (null) the one the client area and margins give.
    LRESULT SetRect(const RECT* r, bool redraw) {
        hasFormatRect_ = r != nullptr;
        if (r) formatRect_ = *r;
        Relayout();
        if (redraw) InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }

    LRESULT SetMargins(WPARAM which, LPARAM margins) {
        // EC_USEFONTINFO gives kMargin rather than a width read from the font.
        if (which & EC_LEFTMARGIN) leftMargin_ = LOWORD(margins) == EC_USEFONTINFO ? kMargin : LOWORD(margins);
        if (which & EC_RIGHTMARGIN) rightMargin_ = HIWORD(margins) == EC_USEFONTINFO ? kMargin : HIWORD(margins);
        Relayout();
        return Repaint(hwnd_, 0);
    }

    LRESULT ContextMenu(HWND from, LPARAM at) {
        // Only requests for this edit open its menu; anything else goes to the default handling.
        if (from == hwnd_ && ShowContextMenu(at)) return 0;
        return DefWindowProcW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(from), at);
    }

    // ---- Measuring ----------------------------------------------------------

    HDC MeasureDC() {
        // Built once per font: a memory DC compatible with the screen, with the font selected. The
        // metrics are floored at 1, so dividing by the line height or average width never divides
        // by zero.
        if (!dc_) {
            dc_ = CreateCompatibleDC(nullptr);
            SelectObject(dc_, Font());
            TEXTMETRICW tm{};
            GetTextMetricsW(dc_, &tm);
            lineHeight_ = std::max<int>(1, tm.tmHeight);
            averageWidth_ = std::max<int>(1, tm.tmAveCharWidth);
        }
        return dc_;
    }
    int LineHeight() {
        MeasureDC();
        return lineHeight_;
    }
    int AverageWidth() {
        MeasureDC();
        return averageWidth_;
    }

    // What shows: the text, or one password character per character.
    std::u16string_view Shown() {
        if (!password_) return buffer_.Text();
        // The mask is rebuilt only when the length changes; all its characters are the same, so
        // the content never needs comparing.
        if (shown_.size() != buffer_.Size()) shown_.assign(buffer_.Size(), password_);
        return shown_;
    }

    int Extent(size_t start, size_t count) {
        if (count == 0) return 0;
        SIZE s{};
        // Widths are measured on the shown text, so a password edit measures its mask characters.
        GetTextExtentPoint32W(MeasureDC(), Shown().data() + start, int(count), &s);
        return int(s.cx);
    }

    RECT FormatRect() {
        // A rectangle set by EM_SETRECT is used as given, without margins.
        if (hasFormatRect_) return formatRect_;
        RECT c;
        GetClientRect(hwnd_, &c);
        c.left += leftMargin_;
        c.right -= rightMargin_;
        if (!Multiline()) {
            // One line, centred in the height the control has.
            int h = LineHeight();
            // With a 23-pixel client and a 13-pixel line, top = (23 - 13) / 2 = 5, so the text
            // band is 5 to 18.
            int top = std::max<int>(0, (c.bottom - c.top - h) / 2);
            c.top += top;
            c.bottom = c.top + h;
        }
        // Margins wider than the client leave a zero-width rectangle rather than a reversed one.
        if (c.right < c.left) c.right = c.left;
        return c;
    }

    int VisibleLines() {
        RECT f = FormatRect();
        // The count is at least 1 even when the rectangle is shorter than a line.
        return std::max(1, int(f.bottom - f.top) / LineHeight());
    }

    // Breaks the text into the lines it shows (see edit_lines.h): all of
    // it, or (given the change just made) only the lines the change touched.
    void Relayout(const EditBuffer::Change* change = nullptr) {
        // A full layout clears the password mask so Shown rebuilds it; a layout after a change
        // keeps it.
        if (!change) shown_.clear();
        if (!Multiline()) {
            // A single-line edit always has exactly one line holding the whole text.
            lines_.assign(1, Line{0, buffer_.Size(), buffer_.Size() + 1});
        } else {
            RECT f = FormatRect();
            // A width of 0 is passed when the edit does not wrap.
            int wrapWidth = Wraps() ? std::max<int>(1, f.right - f.left) : 0;
            LineBreaking breaking{buffer_.Text(), Shown(), MeasureDC(), wrapWidth};
            if (change) RebreakLines(lines_, breaking, change->at, change->removed, change->inserted);
            else lines_ = BreakLines(breaking);
            // When the text shrinks, the first visible line is pulled back to the last line.
            if (firstLine_ >= lines_.size()) firstLine_ = lines_.size() - 1;
        }
        UpdateScrollBars();
    }

    size_t LineOf(size_t pos) const { return controls::LineOf(lines_, pos); }

    // The x where text of a line starts, in client pixels (alignment and scrolling included).
    int LineLeft(const Line& line) {
        RECT f = FormatRect();
        int width = Extent(line.start, line.length);
        int room = f.right - f.left;
        int x = f.left - xOffset_;
        // Centring and right alignment apply only to a line narrower than the rectangle, and such
        // a line ignores horizontal scrolling.
        if (width < room) {
            if (Style() & ES_CENTER) x = f.left + (room - width) / 2;
            else if (Style() & ES_RIGHT) x = f.right - width;
        }
        return x;
    }

    POINT PointOf(size_t pos) {
        size_t li = LineOf(pos);
        const Line& line = lines_[li];
        RECT f = FormatRect();
        // A position past the line's end is measured at the end. y is relative to the first
        // visible line, so lines scrolled above it get negative y.
        int x = LineLeft(line) + Extent(line.start, std::min(pos, line.start + line.length) - line.start);
        int y = f.top + (int(li) - int(firstLine_)) * LineHeight();
        return POINT{x, y};
    }

    // The character boundary nearest x on a line.
    size_t CharAtX(const Line& line, int x) {
        int left = LineLeft(line);
        if (x <= left || line.length == 0) return line.start;
        std::vector<int> ends(line.length);
        int fit = 0;
        SIZE s{};
        // ends[i] is the width of the first i + 1 characters. Each boundary is chosen by the
        // middle of a character: with widths 6 and 8, ends are 6 and 14, so x = left + 5 falls
        // before the middle at 10 of the second character and gives start + 1.
        GetTextExtentExPointW(MeasureDC(), Shown().data() + line.start, int(line.length), 0x7FFFFFFF, &fit, ends.data(),
                              &s);
        int prev = 0;
        for (size_t i = 0; i < line.length; ++i) {
            int mid = left + (prev + ends[i]) / 2;
            if (x < mid) return line.start + i;
            prev = ends[i];
        }
        return line.start + line.length;
    }

    size_t CharAt(POINT p) {
        RECT f = FormatRect();
        long li = Multiline() ? long(firstLine_) + (p.y - f.top) / LineHeight() : 0;
        // Division truncates toward zero, so a point just above the rectangle would give the first
        // visible line; it is moved one line up so a drag above the text reaches earlier lines.
        if (p.y < f.top && Multiline()) li = long(firstLine_) - 1;
        li = std::clamp<long>(li, 0, long(lines_.size()) - 1);
        return CharAtX(lines_[size_t(li)], p.x);
    }

    // ---- Scrolling ------------------------------------------------------------

    void EnsureCaretVisible() {
        RECT f = FormatRect();
        bool scrolled = false;
        if (Multiline()) {
            size_t li = LineOf(buffer_.Caret());
            size_t visible = size_t(VisibleLines());
            // Vertical scrolling moves only as far as needed to bring the caret's line into view.
            if (li < firstLine_) {
                firstLine_ = li;
                scrolled = true;
            } else if (li >= firstLine_ + visible) {
                firstLine_ = li - visible + 1;
                scrolled = true;
            }
        }
        if (!Wraps()) {
            const Line& line = lines_[LineOf(buffer_.Caret())];
            int caretX = Extent(line.start, buffer_.Caret() - line.start);
            int room = f.right - f.left;
            // Sideways scrolling jumps a quarter of the width past the caret, so typing does not
            // scroll at every character. With room 200, offset 0 and the caret at 250, 250 > 199,
            // so the offset becomes 250 - 200 + 50 = 100.
            int quarter = std::max(1, room / 4);
            if (caretX - xOffset_ < 0) {
                xOffset_ = std::max(0, caretX - quarter);
                scrolled = true;
            } else if (caretX - xOffset_ > room - 1) {
                xOffset_ = caretX - room + quarter;
                scrolled = true;
            }
        }
        if (scrolled) {
            UpdateScrollBars();
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
    }

    void ScrollTo(int x, long line) {
        int oldX = xOffset_;
        size_t oldLine = firstLine_;
        // Wrapped text never scrolls sideways, and a negative x becomes 0.
        xOffset_ = Wraps() ? 0 : std::max(0, x);
        if (Multiline()) firstLine_ = size_t(std::clamp<long>(line, 0, long(lines_.size()) - 1));
        // Nothing is redrawn when the position stays the same.
        if (oldX != xOffset_ || oldLine != firstLine_) {
            UpdateScrollBars();
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
    }

    // The edit's own scroll bars (WS_VSCROLL, WS_HSCROLL).
    void ScrollBy(int bar, WORD code, WORD thumb) {
        if (bar == SB_VERT) {
            if (!Multiline()) return;
            // A page is one line fewer than the visible lines, at least 1, so one line stays in
            // view across the move.
            long page = std::max(1, VisibleLines() - 1);
            long line = long(firstLine_);
            switch (code) {
                case SB_LINEUP: --line; break;
                case SB_LINEDOWN: ++line; break;
                case SB_PAGEUP: line -= page; break;
                case SB_PAGEDOWN: line += page; break;
                case SB_TOP: line = 0; break;
                case SB_BOTTOM: line = long(lines_.size()) - 1; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: line = thumb; break;
                default: return;
            }
            // Scrolling down stops once the last line reaches the bottom of the rectangle.
            long last = std::max<long>(0, long(lines_.size()) - VisibleLines());
            ScrollTo(xOffset_, std::min(line, last));
            NotifyParent(hwnd_, EN_VSCROLL);
        } else {
            RECT f = FormatRect();
            int room = f.right - f.left, x = xOffset_;
            switch (code) {
                case SB_LINELEFT: x -= AverageWidth(); break;
                case SB_LINERIGHT: x += AverageWidth(); break;
                case SB_PAGELEFT: x -= room; break;
                case SB_PAGERIGHT: x += room; break;
                case SB_LEFT: x = 0; break;
                case SB_RIGHT: x = WidestLine(); break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: x = thumb; break;
                default: return;
            }
            // Sideways scrolling stops when the widest line's end meets the right edge.
            ScrollTo(std::min(x, std::max(0, WidestLine() - room + 1)), long(firstLine_));
            NotifyParent(hwnd_, EN_HSCROLL);
        }
    }

    int WidestLine() {
        int widest = 0;
        for (const Line& line : lines_) widest = std::max(widest, Extent(line.start, line.length));
        return widest;
    }

    void UpdateScrollBars() {
        DWORD style = Style();
        // Only scroll bars the style asks for are set: lines for the vertical one, pixels of the
        // widest line for the horizontal one.
        if (style & WS_VSCROLL) {
            // clang-format off
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, int(lines_.size()) - 1, UINT(VisibleLines()),
                          int(firstLine_), 0};
            // clang-format on
            SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
        }
        if (style & WS_HSCROLL) {
            RECT f = FormatRect();
            // clang-format off
            SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, WidestLine()),
                          UINT(std::max<LONG>(1, f.right - f.left)), xOffset_, 0};
            // clang-format on
            SetScrollInfo(hwnd_, SB_HORZ, &si, TRUE);
        }
    }

    // ---- Changing the text --------------------------------------------------------

    // A change made: lay out again, keep the caret in view, and tell the parent.
    void Changed(const EditBuffer::Change* change = nullptr) {
        Relayout(change);
        EnsureCaretVisible();
        // EN_UPDATE comes before the repaint is asked for and EN_CHANGE after, as the
        // notifications promise.
        NotifyParent(hwnd_, EN_UPDATE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        NotifyParent(hwnd_, EN_CHANGE);
    }

    // Text that fits a single-line edit without automatic scrolling: what
    // would pass its right edge is refused.
    std::u16string_view FitWidth(std::u16string_view insert) {
        if (Multiline() || (Style() & ES_AUTOHSCROLL) || insert.empty()) return insert;
        RECT f = FormatRect();
        int room = f.right - f.left;
        const std::u16string& t = buffer_.Text();
        std::u16string candidate;
        // Characters are dropped from the insert's end one at a time, measuring the whole
        // resulting line each time, until it fits or nothing is left.
        while (!insert.empty()) {
            candidate = t.substr(0, buffer_.SelStart());
            candidate.append(insert);
            candidate.append(t.substr(buffer_.SelEnd()));
            std::u16string shown = password_ ? std::u16string(candidate.size(), password_) : candidate;
            SIZE s{};
            GetTextExtentPoint32W(MeasureDC(), shown.data(), int(shown.size()), &s);
            if (s.cx <= room) break;
            insert.remove_suffix(1);
        }
        return insert;
    }

    // Replaces the selection; false (and a beep and EN_MAXTEXT) when nothing
    // could go in.
    bool Insert(std::u16string_view insert, bool undoable, bool typing, bool fromUser) {
        std::u16string_view fitted = FitWidth(insert);
        // Replace may cut the text at the length limit. EN_MAXTEXT goes out when anything was
        // refused, even if part went in; the beep comes only when the person's input changed
        // nothing.
        EditBuffer::Change change = buffer_.Replace(fitted, undoable, typing);
        goalX_ = -1;
        if (change.truncated || fitted.size() < insert.size()) {
            NotifyParent(hwnd_, EN_MAXTEXT);
            if (fromUser && !change.changed) MessageBeep(0);
        }
        if (change.changed) Changed(&change);
        return change.changed;
    }

    void Clear() {
        // Read-only text or no selection leaves nothing to clear.
        if (ReadOnly() || !buffer_.HasSelection()) return;
        Insert({}, true, false, true);
    }

    void Cut() {
        // Text is removed only when it reached the clipboard, so a password edit or a clipboard
        // failure keeps it.
        if (Copy()) Clear();
    }

    bool Copy() {
        // A password edit never copies.
        if (password_ || !buffer_.HasSelection()) return false;
        std::u16string text = buffer_.Text().substr(buffer_.SelStart(), buffer_.SelEnd() - buffer_.SelStart());
        if (!OpenClipboard(hwnd_)) return false;
        EmptyClipboard();
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        bool ok = false;
        if (block) {
            auto* p = static_cast<char16_t*>(LocalLock(block));
            std::copy(text.begin(), text.end(), p);
            p[text.size()] = 0;
            LocalUnlock(block);
            ok = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
            // On success the clipboard holds the block, so it is freed only when SetClipboardData
            // fails.
            if (!ok) LocalFree(block);
        }
        CloseClipboard();
        return ok;
    }

    void Paste() {
        if (ReadOnly()) return;
        std::u16string text;
        if (!OpenClipboard(hwnd_)) return;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            size_t bytes = LocalSize(data);
            auto* p = static_cast<const char16_t*>(LocalLock(data));
            if (p) {
                size_t units = bytes / sizeof(char16_t);
                size_t n = 0;
                while (n < units && p[n]) ++n;
                text.assign(p, n);
                LocalUnlock(data);
            }
        }
        CloseClipboard();
        if (!Multiline()) {
            // A single-line edit takes the first line.
            size_t end = text.find_first_of(u"\r\n");
            if (end != std::u16string::npos) text.resize(end);
        }
        // Pasted text is converted to upper or lower case as typed text is.
        text = ConvertCase(std::move(text));
        if (!text.empty()) Insert(text, true, false, true);
    }

    LRESULT UndoChange() {
        if (ReadOnly() || !buffer_.Undo()) return FALSE;
        goalX_ = -1;
        // An undo has no change record, so the layout is rebuilt in full.
        Changed();
        return TRUE;
    }

    std::u16string ConvertCase(std::u16string text) const {
        if (Style() & ES_UPPERCASE)
            for (char16_t& c : text) c = ToUpper16(c);
        else if (Style() & ES_LOWERCASE)
            for (char16_t& c : text) c = ToLower16(c);
        return text;
    }

    // ---- Keys and the pen --------------------------------------------------------------

    void MoveCaret(size_t to, bool extend) {
        // Extending keeps the anchor and moves only the caret end.
        if (extend) buffer_.Select(buffer_.Anchor(), to);
        else buffer_.Select(to, to);
        EnsureCaretVisible();
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    // The position on another line nearest the goal column's x.
    size_t OnLine(long line) {
        size_t caret = buffer_.Caret();
        // The goal x is set on the first vertical move and kept through the ones after, so the
        // caret goes back to its column after passing short lines; other moves reset it to -1.
        if (goalX_ < 0) goalX_ = PointOf(caret).x;
        line = std::clamp<long>(line, 0, long(lines_.size()) - 1);
        int keep = goalX_;
        size_t pos = CharAtX(lines_[size_t(line)], keep);
        return pos;
    }

    void KeyDown(int vk) {
        bool shift = GetKeyState(VK_SHIFT) & 0x8000;
        bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
        size_t caret = buffer_.Caret();
        bool multi = Multiline();
        int keepGoal = goalX_;
        switch (vk) {
            case VK_LEFT:
            case VK_UP:
                // In a single-line edit Up acts as Left.
                if (vk == VK_UP && multi) {
                    MoveCaret(OnLine(long(LineOf(caret)) - 1), shift);
                    return;
                }
                goalX_ = -1;
                // Without Shift or Ctrl, a selection collapses to its start instead of the caret
                // stepping.
                if (!shift && buffer_.HasSelection() && !ctrl) MoveCaret(buffer_.SelStart(), false);
                else MoveCaret(ctrl ? buffer_.WordLeft(caret) : buffer_.StepLeft(caret), shift);
                return;
            case VK_RIGHT:
            case VK_DOWN:
                if (vk == VK_DOWN && multi) {
                    MoveCaret(OnLine(long(LineOf(caret)) + 1), shift);
                    return;
                }
                goalX_ = -1;
                // Likewise Right collapses a selection to its end.
                if (!shift && buffer_.HasSelection() && !ctrl) MoveCaret(buffer_.SelEnd(), false);
                else MoveCaret(ctrl ? buffer_.WordRight(caret) : buffer_.StepRight(caret), shift);
                return;
            case VK_HOME:
                goalX_ = -1;
                MoveCaret(ctrl ? 0 : lines_[LineOf(caret)].start, shift);
                return;
            case VK_END: {
                goalX_ = -1;
                const Line& line = lines_[LineOf(caret)];
                MoveCaret(ctrl ? buffer_.Size() : line.start + line.length, shift);
                return;
            }
            case VK_PRIOR:
            case VK_NEXT: {
                if (!multi) return;
                long page = std::max(1, VisibleLines() - 1);
                long line = long(LineOf(caret)) + (vk == VK_NEXT ? page : -page);
                MoveCaret(OnLine(line), shift);
                // goalX_ returns to its value from before the key, so a page move never sets a
                // goal column of its own.
                goalX_ = keepGoal;
                return;
            }
            case VK_DELETE:
                goalX_ = -1;
                if (ReadOnly()) return;
                // Shift+Delete cuts.
                if (shift) {
                    Cut();
                    return;
                }
                if (!buffer_.HasSelection()) {
                    if (caret >= buffer_.Size()) return;
                    // With no selection, one step to the right is selected and then deleted; at
                    // the end of the text nothing happens.
                    buffer_.Select(caret, buffer_.StepRight(caret));
                }
                Insert({}, true, false, true);
                return;
            case VK_INSERT:
                // Ctrl+Insert copies and Shift+Insert pastes.
                if (ctrl) Copy();
                if (shift) Paste();
                return;
            default: return;
        }
    }

    void Char(char16_t c) {
        switch (c) {
            case 0x01:  // Ctrl+A
                buffer_.Select(0, buffer_.Size());
                InvalidateRect(hwnd_, nullptr, FALSE);
                return;
            case 0x03:  // Ctrl+C
                Copy();
                return;
            case 0x16:  // Ctrl+V
                Paste();
                return;
            case 0x18:  // Ctrl+X
                if (!ReadOnly()) Cut();
                return;
            case 0x1A:  // Ctrl+Z
                UndoChange();
                return;
            case 0x08: {  // Backspace
                if (ReadOnly()) return;
                if (!buffer_.HasSelection()) {
                    size_t caret = buffer_.Caret();
                    if (caret == 0) return;
                    // With no selection, one step to the left is selected and then deleted; at the
                    // start nothing happens.
                    buffer_.Select(caret, buffer_.StepLeft(caret));
                }
                Insert({}, true, false, true);
                return;
            }
            case u'\r':
            case u'\n':
                if (!Multiline() || ReadOnly()) return;
                // Return inserts a CR LF pair as typing, so undo groups it with the characters
                // around it.
                Insert(u"\r\n", true, true, true);
                return;
            case u'\t':
                if (!Multiline() || ReadOnly()) return;
                // Tab is inserted only in a multi-line edit that is not read-only.
                break;
            default:
                // Other control characters are dropped without a beep.
                if (c < 0x20) return;
                break;
        }
        if (ReadOnly()) {
            MessageBeep(0);
            return;
        }
        // ES_NUMBER takes only characters IsDigit16 accepts.
        if ((Style() & ES_NUMBER) && !IsDigit16(c)) {
            MessageBeep(0);
            return;
        }
        std::u16string one = ConvertCase(std::u16string(1, c));
        Insert(one, true, true, true);
    }

    LRESULT PenDown(bool doubleTap, WPARAM keys, POINT p) {
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        // Focus can be refused, for example by a focus handler; then the tap does nothing.
        if (GetFocus() != hwnd_) return 0;
        size_t pos = CharAt(p);
        goalX_ = -1;
        // A double tap selects the word, except in a password edit.
        if (doubleTap && !password_) {
            buffer_.Select(buffer_.WordStart(pos), buffer_.WordEnd(pos));
            EnsureCaretVisible();
            return Repaint(hwnd_, 0);
        }
        // Held still, the pen asks for the edit's menu instead.
        SHRGINFO hold{sizeof hold, hwnd_, p, SHRG_RETURNCMD};
        // A Shift tap never asks for the menu. On a held tap, the caret moves only if the tap is
        // outside the selection, so holding on a selection keeps it for Cut and Copy.
        if (!(keys & MK_SHIFT) && SHRecognizeGesture(&hold) == GN_CONTEXTMENU) {
            if (pos < buffer_.SelStart() || pos > buffer_.SelEnd()) MoveCaret(pos, false);
            POINT screen = p;
            ClientToScreen(hwnd_, &screen);
            SendMessageW(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_),
                         MAKELPARAM(WORD(screen.x), WORD(screen.y)));
            return 0;
        }
        MoveCaret(pos, (keys & MK_SHIFT) != 0);
        dragging_ = true;
        // Capture keeps pen moves coming while dragging; PenUp releases it.
        SetCapture(hwnd_);
        return 0;
    }

    LRESULT PenDrag(POINT p) {
        if (!dragging_) return 0;
        size_t pos = CharAt(p);
        // A drag extends the selection from its anchor.
        if (pos != buffer_.Caret()) MoveCaret(pos, true);
        return 0;
    }

    // The tap-and-hold menu of an edit: Undo, Cut, Copy, Paste, Clear and
    // Select All, each greyed when it cannot act; at the caret when asked
    // from the keyboard (-1, -1).
    bool ShowContextMenu(LPARAM l);

    // ---- Painting ----------------------------------------------------------------

    void Paint(HDC dc) {
        RECT client;
        GetClientRect(hwnd_, &client);
        bool disabled = !IsWindowEnabled(hwnd_);
        // Colours come from the parent; a read-only or disabled edit asks as a static control
        // does.
        HBRUSH bg = ParentColours(hwnd_, dc, ReadOnly() || disabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
        COLORREF textColour = disabled ? GetSysColor(COLOR_GRAYTEXT) : GetTextColor(dc);
        FillRect(dc, &client, bg);
        HGDIOBJ oldFont = SelectObject(dc, Font());
        RECT f = FormatRect();
        HRGN clip = CreateRectRgnIndirect(&f);
        SelectClipRgn(dc, clip);
        // The region can be deleted at once, because SelectClipRgn keeps its own copy.
        DeleteObject(clip);
        bool showSelection = focused_ || (Style() & ES_NOHIDESEL);
        size_t selStart = buffer_.SelStart(), selEnd = buffer_.SelEnd();
        std::u16string_view shown = Shown();
        int h = LineHeight();
        // One extra line is drawn for a line only partly shown at the bottom.
        size_t lastLine = std::min(lines_.size(), firstLine_ + size_t(VisibleLines()) + 1);
        SetBkMode(dc, TRANSPARENT);
        for (size_t li = Multiline() ? firstLine_ : 0; li < lastLine; ++li) {
            const Line& line = lines_[li];
            int y = f.top + int(li - (Multiline() ? firstLine_ : 0)) * h;
            int x = LineLeft(line);
            size_t a = std::clamp(selStart, line.start, line.start + line.length);
            size_t b = std::clamp(selEnd, line.start, line.start + line.length);
            // With the selection hidden or not on this line, both marks go to the line's end, so
            // the line draws as one run.
            if (!showSelection || a >= b) a = b = line.start + line.length;
            // Before, inside and after the selection.
            size_t parts[4] = {line.start, a, b, line.start + line.length};
            for (int k = 0; k < 3; ++k) {
                size_t from = parts[k], to = parts[k + 1];
                int xFrom = x + Extent(line.start, from - line.start);
                int xTo = x + Extent(line.start, to - line.start);
                bool selected = k == 1;
                if (selected && from < to) {
                    RECT sel{xFrom, y, xTo, y + h};
                    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
                    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
                } else {
                    SetTextColor(dc, textColour);
                }
                if (from < to) ExtTextOutW(dc, xFrom, y, 0, nullptr, shown.data() + from, UINT(to - from), nullptr);
            }
            // A selected line break shows as a little highlighted gap.
            if (showSelection && selStart <= line.start + line.length && selEnd > line.start + line.length &&
                li + 1 < lines_.size()) {
                int xEnd = x + Extent(line.start, line.length);
                RECT gap{xEnd, y, xEnd + AverageWidth() / 2, y + h};
                FillRect(dc, &gap, GetSysColorBrush(COLOR_HIGHLIGHT));
            }
        }
        if (focused_ && !disabled) {
            POINT p = PointOf(buffer_.Caret());
            RECT caret{p.x, p.y, p.x + 1, p.y + h};
            // A caret at or past the right edge is pulled back to the last column, so it stays
            // visible.
            if (caret.left >= f.right) OffsetRect(&caret, f.right - 1 - caret.left, 0);
            FillRect(dc, &caret, GetSysColorBrush(COLOR_WINDOWTEXT));
        }
        SelectClipRgn(dc, nullptr);
        SelectObject(dc, oldFont);
    }

    HWND hwnd_;
    HFONT font_ = nullptr;
    HDC dc_ = nullptr;  // for measuring, with the font selected
    // Used until MeasureDC reads the font's metrics.
    int lineHeight_ = 13;
    int averageWidth_ = 6;
    EditBuffer buffer_;
    // Starts with one empty line, so lines_[0] can be indexed before the first layout.
    std::vector<Line> lines_{Line{0, 0, 1}};
    std::u16string shown_;
    char16_t password_ = 0;
    int leftMargin_ = kMargin;
    int rightMargin_ = kMargin;
    RECT formatRect_{};
    bool hasFormatRect_ = false;
    // In pixels; the line scrolled to the top is firstLine_.
    int xOffset_ = 0;
    size_t firstLine_ = 0;
    int goalX_ = -1;  // the x Up and Down keep to
    bool focused_ = false;
    bool dragging_ = false;
};

bool Edit::ShowContextMenu(LPARAM l) {
    POINT at = PenPoint(l);
    // (-1, -1) means the request came from the keyboard, so the menu opens at the caret.
    if (at.x == -1 && at.y == -1) {  // from the keyboard: at the caret
        at = PointOf(buffer_.Caret());
        ClientToScreen(hwnd_, &at);
    }
    // Ids start at 1, because TrackPopupMenuEx returns 0 when no item is chosen.
    enum : UINT { kUndo = 1, kCut, kCopy, kPaste, kClear, kSelectAll };
    bool selection = buffer_.HasSelection(), writable = !ReadOnly();
    auto grey = [](bool enabled) { return UINT(MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED)); };
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, grey(writable && buffer_.CanUndo()), kUndo, u"&Undo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, grey(writable && selection && !password_), kCut, u"Cu&t");
    AppendMenuW(menu, grey(selection && !password_), kCopy, u"&Copy");
    AppendMenuW(menu, grey(writable && IsClipboardFormatAvailable(CF_UNICODETEXT)), kPaste, u"&Paste");
    AppendMenuW(menu, grey(writable && selection), kClear, u"C&lear");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, grey(buffer_.Size() > 0), kSelectAll, u"Select &All");
    HWND self = hwnd_;
    UINT command =
        UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, hwnd_, nullptr));
    DestroyMenu(menu);
    // The edit may be destroyed while the menu is up; then no command is sent.
    if (!IsWindow(self)) return true;
    switch (command) {
        // Each command is sent as its message, so the handlers' own checks, such as read-only,
        // apply.
        case kUndo: SendMessageW(hwnd_, EM_UNDO, 0, 0); break;
        case kCut: SendMessageW(hwnd_, WM_CUT, 0, 0); break;
        case kCopy: SendMessageW(hwnd_, WM_COPY, 0, 0); break;
        case kPaste: SendMessageW(hwnd_, WM_PASTE, 0, 0); break;
        case kClear: SendMessageW(hwnd_, WM_CLEAR, 0, 0); break;
        case kSelectAll: SendMessageW(hwnd_, EM_SETSEL, 0, -1); break;
        default: break;
    }
    return true;
}

}  // namespace

// CS_DBLCLKS lets a double tap arrive as WM_LBUTTONDBLCLK, which selects a word.
bool RegisterEditClass() { return RegisterControlClass(u"EDIT", ControlProc<Edit>, CS_DBLCLKS); }

}  // namespace controls
