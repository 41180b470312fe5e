// ToolbarWindow32: a row of image buttons (plain, check, check-group),
// separators and tooltips; made by CommandBar_Create it is the handheld's
// command bar, which also shows a menu bar and the close, OK and help
// buttons at its right end. What does not fit the width goes behind a "»"
// button that lists it in a menu.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/controls/commandbar.h"
#include "platform/controls/commctrl.h"
#include "platform/controls/control.h"
#include "platform/controls/images.h"
#include "platform/controls/standard.h"
#include "platform/user/menu.h"

namespace controls {
namespace {

// The only timer this window sets. TimerFired ignores any other id.
constexpr UINT_PTR kTooltipTimer = 1;
// How long a button must be held before its tooltip shows.
constexpr UINT kTooltipDelayMs = 500;
// The width of a separator whose image field is 0 or less. A positive image field is the
// separator's width instead.
constexpr int kSeparatorWidth = 6;
// Taken off the right end of the flow only when the parts do not fit.
constexpr int kChevronWidth = 14;
constexpr int kMenuPadding = 10;  // around a menu title
// Registered the first time a tooltip is shown.
constexpr char16_t kTooltipClass[] = u"#Tooltip";

// A stored copy of one TBBUTTON, plus its tooltip text. data and string are only handed back by
// TB_GETBUTTON.
struct Button {
    int image = 0;
    int command = 0;
    BYTE state = TBSTATE_ENABLED;
    BYTE style = TBSTYLE_BUTTON;
    DWORD_PTR data = 0;
    INT_PTR string = 0;
    std::u16string tip;
};

enum class PartKind { None, Button, Menu, Adornment, Chevron };

// One place the pen can hit. The default None with index -1 means nothing. Equality compares kind
// and index, so a press and a later hit test can be matched.
struct Part {
    PartKind kind = PartKind::None;
    int index = -1;  // the button, the menu title or the adornment (HTCLOSE, HTOKBUTTON, HTHELP)
    bool operator==(const Part& o) const { return kind == o.kind && index == o.index; }
};

// A part with its client rectangle from one Layout pass.
struct Placed {
    Part part;
    RECT rect;
};

// Paints the window text centred on one line over the info background, in the default font. Every
// other message goes to the default procedure.
LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_PAINT)
        return PaintWindow(hwnd, [hwnd](HDC dc) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
            std::u16string text = WindowText(hwnd);
            HGDIOBJ old = SelectObject(dc, DefaultFont());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
            DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(dc, old);
        });
    return DefWindowProcW(hwnd, msg, w, l);
}

// Serves both a plain toolbar and a command bar. As a BarHost it tells the menu module where its
// menu titles lie and which title to highlight while a menu is tracked.
class Toolbar : public ControlBase, public user::menu::BarHost {
public:
    // Notifications go at first to the creating parent. The window is a command bar when its
    // creation parameters point at kCommandBarMark.
    Toolbar(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd), notify_(cs.hwndParent) {
        commandBar_ = cs.lpCreateParams == &kCommandBarMark;
    }

    ~Toolbar() override {
        // The image list is freed only if the toolbar made it. A list given by TB_SETIMAGELIST
        // stays the program's.
        if (ownsImages_) ImageList_Destroy(images_);
        if (menu_) DestroyMenu(menu_);
    }

    // ---- user::menu::BarHost --------------------------------------------------------
    HMENU Menu() override { return menu_; }
    RECT ItemRect(int index) override {
        // A title pushed behind the chevron has no rectangle of its own, so its menu opens from
        // the chevron instead. The result is in screen coordinates.
        RECT r = RectOf(Part{PartKind::Menu, index});
        if (IsRectEmpty(&r)) r = RectOf(Part{PartKind::Chevron, 0});
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    void Highlight(int index) override {
        // Repaints only when the highlighted title changes. -1 means no title is highlighted.
        if (openMenu_ == index) return;
        openMenu_ = index;
        if (IsWindow(hwnd_)) InvalidateRect(hwnd_, nullptr, FALSE);
    }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        // For the TB_ENABLEBUTTON family, a nonzero low word of lParam sets the state bit and zero
        // clears it.
        auto on = [l] { return LOWORD(uintptr_t(l)) != 0; };
        switch (msg) {
            case WM_CREATE: return Created();
            case WM_DESTROY: return Destroying();
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            // Paint fills the whole client area itself, so background erasing is skipped.
            case WM_ERASEBKGND: return 1;
            // Layout is recomputed from the client size at every paint and hit test, so a resize
            // needs only a redraw.
            case WM_SIZE: return Repaint(hwnd_, 0);
            case WM_SETFONT: font_ = reinterpret_cast<HFONT>(w); return 0;
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_LBUTTONDOWN:
            // A double tap counts as one more press.
            case WM_LBUTTONDBLCLK: PenDown(PenPoint(l)); return 0;
            case WM_MOUSEMOVE: PenMove(PenPoint(l)); return 0;
            case WM_LBUTTONUP: PenUp(PenPoint(l)); return 0;
            case WM_CAPTURECHANGED: return CaptureChanged(reinterpret_cast<HWND>(l));
            case WM_TIMER: return TimerFired(w);
            // wParam carries the typed character. 0 opens the first title.
            case user::menu::kMsgBarMnemonic: OpenMenuByKey(char16_t(w)); return 0;
            case user::menu::kMsgBarRedraw: return Repaint(hwnd_, 0);
            case kMsgInsertMenu: return InsertMenu(reinterpret_cast<HMENU>(l), int(w));
            case kMsgGetMenu: return reinterpret_cast<LRESULT>(menu_);
            case kMsgAddTooltips: return AddTooltips(size_t(w), reinterpret_cast<const LPCWSTR*>(l));
            // The close button is always added along with whatever else is asked for.
            case kMsgAddAdornments: adornments_ = DWORD(w) | kAdornClose; return Repaint(hwnd_, TRUE);
            case kMsgAdornmentsOnly: adornmentsOnly_ = true; return 0;
            // Accepted and ignored. TBBUTTON arrays are always read at this build's own size.
            case TB_BUTTONSTRUCTSIZE: return 0;
            case TB_SETBITMAPSIZE: return SetBitmapSize(SIZE{LOWORD(uintptr_t(l)), HIWORD(uintptr_t(l))});
            case TB_SETBUTTONSIZE: return SetButtonSize(LOWORD(uintptr_t(l)), HIWORD(uintptr_t(l)));
            case TB_ADDBITMAP: return AddBitmap(int(w), reinterpret_cast<const TBADDBITMAP*>(l));
            case TB_SETIMAGELIST: return reinterpret_cast<LRESULT>(SetImageList(reinterpret_cast<HIMAGELIST>(l)));
            case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(images_);
            case TB_ADDBUTTONS: return InsertButtons(buttons_.size(), size_t(w), reinterpret_cast<LPCTBBUTTON>(l));
            case TB_INSERTBUTTON:
                // An index past the end is clamped, so the button is appended.
                return InsertButtons(std::min(size_t(w), buttons_.size()), 1, reinterpret_cast<LPCTBBUTTON>(l));
            case TB_DELETEBUTTON: return DeleteButton(w);
            case TB_GETBUTTON: return GetButton(w, reinterpret_cast<TBBUTTON*>(l));
            case TB_BUTTONCOUNT: return LRESULT(buttons_.size());
            case TB_COMMANDTOINDEX: return IndexOf(int(w));
            case TB_GETITEMRECT: return GetItemRect(w, reinterpret_cast<RECT*>(l));
            case TB_ENABLEBUTTON: return SetStateBit(int(w), TBSTATE_ENABLED, on());
            case TB_CHECKBUTTON: return SetStateBit(int(w), TBSTATE_CHECKED, on());
            case TB_PRESSBUTTON: return SetStateBit(int(w), TBSTATE_PRESSED, on());
            case TB_HIDEBUTTON: return SetStateBit(int(w), TBSTATE_HIDDEN, on());
            case TB_INDETERMINATE: return SetStateBit(int(w), TBSTATE_INDETERMINATE, on());
            case TB_ISBUTTONENABLED: return StateBit(int(w), TBSTATE_ENABLED);
            case TB_ISBUTTONCHECKED: return StateBit(int(w), TBSTATE_CHECKED);
            case TB_ISBUTTONPRESSED: return StateBit(int(w), TBSTATE_PRESSED);
            case TB_ISBUTTONHIDDEN: return StateBit(int(w), TBSTATE_HIDDEN);
            // Replaces the whole state byte, not a single bit.
            case TB_SETSTATE: return SetState(int(w), BYTE(LOWORD(uintptr_t(l))));
            case TB_GETSTATE: return GetState(int(w));
            case TB_SETTOOLTIPS: return AddTooltips(size_t(w), reinterpret_cast<const LPCWSTR*>(l));
            case TB_SETPARENT: return reinterpret_cast<LRESULT>(SetNotifyWindow(reinterpret_cast<HWND>(w)));
            case TB_AUTOSIZE: return AutoSize();
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    // ---- The messages ---------------------------------------------------------------

    LRESULT Created() {
        // Starts with an empty masked list at the current bitmap size, growing by 8 images at a
        // time.
        images_ = ImageList_Create(bitmapSize_.cx, bitmapSize_.cy, ILC_MASK, 0, 8);
        ownsImages_ = true;
        // A command bar is placed by whoever made it. A plain toolbar snaps to its parent's edge
        // at once.
        if (!commandBar_) AlignToParent();
        return 0;
    }

    LRESULT Destroying() {
        HideTooltip();
        // Gives up the menu bar role for the top-level window only if this toolbar still holds it.
        if (menu_ && user::menu::BarWindow(TopNotify()) == hwnd_) user::menu::SetBarWindow(TopNotify(), nullptr);
        return 0;
    }

    // The capture taken away ends a press without a click.
    LRESULT CaptureChanged(HWND taker) {
        // Only a capture taken by another window while something is pressed ends the press. No
        // command is sent.
        if (taker != hwnd_ && pressed_.kind != PartKind::None) {
            SetPressed(Part{}, false);
            HideTooltip();
        }
        return 0;
    }

    // A button held long enough shows its tooltip.
    LRESULT TimerFired(WPARAM timer) {
        if (timer != kTooltipTimer) return 0;
        // The timer is killed first, so it fires once per press. The tip shows only if the pen is
        // still over the pressed button.
        KillTimer(hwnd_, kTooltipTimer);
        if (pressed_.kind == PartKind::Button && pressedInside_) ShowTooltip(pressed_.index);
        return 0;
    }

    // The tooltips of the buttons in order, separators passed over.
    LRESULT AddTooltips(size_t count, const LPCWSTR* tips) {
        // Tips are matched in order to the non-separator buttons. Example: for buttons A,
        // separator, B and tips "a", "b", A gets "a" and B gets "b". A null entry gives an empty
        // tip. The loop stops when the tips run out or the array is null, and leaves later buttons
        // unchanged.
        size_t next = 0;
        for (Button& b : buttons_) {
            if (b.style & TBSTYLE_SEP) continue;
            if (next >= count || !tips) break;
            b.tip = tips[next] ? tips[next] : u"";
            ++next;
        }
        return TRUE;
    }

    // A new bitmap size makes the toolbar's own image list anew while it is empty.
    LRESULT SetBitmapSize(SIZE s) {
        // Sizes of 0 or less are refused.
        if (s.cx <= 0 || s.cy <= 0) return FALSE;
        // The toolbar's own list is remade at the new size only while it holds no images. Once
        // images are added, the list keeps its size.
        if (ImageList_GetImageCount(images_) == 0 && ownsImages_ &&
            (s.cx != bitmapSize_.cx || s.cy != bitmapSize_.cy)) {
            ImageList_Destroy(images_);
            images_ = ImageList_Create(s.cx, s.cy, ILC_MASK, 0, 8);
        }
        // Recorded in every case, because PaintPart centres images by this size even in a list the
        // program gave.
        bitmapSize_ = s;
        return TRUE;
    }

    LRESULT SetButtonSize(int cx, int cy) {
        // Each side is at least 4 pixels.
        buttonSize_ = SIZE{std::max(cx, 4), std::max(cy, 4)};
        return Repaint(hwnd_, TRUE);
    }

    // The program's image list; the old one back, unless it was the toolbar's own (then freed).
    HIMAGELIST SetImageList(HIMAGELIST list) {
        HIMAGELIST old = images_;
        // The toolbar's own list is destroyed, so the caller gets null rather than a freed list.
        if (ownsImages_) ImageList_Destroy(images_), old = nullptr;
        images_ = list;
        ownsImages_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return old;
    }

    LRESULT DeleteButton(WPARAM i) {
        if (i >= buttons_.size()) return FALSE;
        buttons_.erase(buttons_.begin() + long(i));
        // menuPos_ is the button index before which the menu titles flow. Deleting a button before
        // it moves it down by one: for example 3 becomes 2 after deleting index 1.
        if (menu_ && menuPos_ > int(i)) --menuPos_;
        return Repaint(hwnd_, TRUE);
    }

    LRESULT GetButton(WPARAM i, TBBUTTON* out) const {
        if (!out || i >= buttons_.size()) return FALSE;
        const Button& b = buttons_[i];
        *out = TBBUTTON{b.image, b.command, b.state, b.style, b.data, b.string};
        return TRUE;
    }

    LRESULT GetItemRect(WPARAM i, RECT* out) {
        if (!out || i >= buttons_.size()) return FALSE;
        *out = RectOf(Part{PartKind::Button, int(i)});
        return !IsRectEmpty(out);
    }

    LRESULT SetState(int command, BYTE state) {
        int i = IndexOf(command);
        if (i < 0) return FALSE;
        buttons_[size_t(i)].state = state;
        return Repaint(hwnd_, TRUE);
    }

    LRESULT GetState(int command) const {
        int i = IndexOf(command);
        // An unknown command gives -1, not a state.
        return i < 0 ? -1 : LRESULT(buttons_[size_t(i)].state);
    }

    // TB_SETPARENT: who hears the toolbar; the old one back.
    HWND SetNotifyWindow(HWND to) {
        HWND old = notify_;
        notify_ = to;
        // The menu bar is registered with the top-level window above the new notify window.
        if (menu_) user::menu::SetBarWindow(TopNotify(), hwnd_);
        return old;
    }

    // The parent calls this when it changes size.
    LRESULT AutoSize() {
        // A command bar keeps its place. A plain toolbar is re-aligned to its parent, then
        // redrawn.
        if (!commandBar_) AlignToParent();
        return Repaint(hwnd_, 0);
    }

    // ---- Buttons ----------------------------------------------------------------------

    HWND TopNotify() const {
        HWND top = notify_;
        while (top && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
        return top;
    }

    HFONT Font() const { return font_ ? font_ : DefaultFont(); }

    int IndexOf(int command) const {
        for (size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i].command == command && !(buttons_[i].style & TBSTYLE_SEP)) return int(i);
        return -1;
    }

    LRESULT StateBit(int command, BYTE bit) const {
        int i = IndexOf(command);
        return i >= 0 && (buttons_[size_t(i)].state & bit);
    }

    LRESULT SetStateBit(int command, BYTE bit, bool on) {
        int i = IndexOf(command);
        if (i < 0) return FALSE;
        BYTE& s = buttons_[size_t(i)].state;
        // The window is invalidated only when the bit actually changes.
        BYTE next = on ? BYTE(s | bit) : BYTE(s & ~bit);
        if (next != s) {
            s = next;
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return TRUE;
    }

    LRESULT AddBitmap(int count, const TBADDBITMAP* add) {
        if (!add) return -1;
        int first = -1;
        // With a module handle, nID names an image resource in it. Without one, nID is a bitmap
        // handle added with magenta as the transparent colour.
        if (add->hInst) {
            first = AddPngResource(images_, add->hInst, MAKEINTRESOURCEW(UINT(add->nID)));
        } else {
            first = ImageList_AddMasked(images_, reinterpret_cast<HBITMAP>(add->nID), RGB(255, 0, 255));
        }
        (void)count;
        InvalidateRect(hwnd_, nullptr, FALSE);
        // The index of the first image added, as the add call returned it.
        return first;
    }

    LRESULT InsertButtons(size_t at, size_t count, LPCTBBUTTON list) {
        if (!list) return FALSE;
        std::vector<Button> added;
        for (size_t i = 0; i < count; ++i) {
            Button b;
            b.image = list[i].iBitmap;
            b.command = list[i].idCommand;
            b.state = list[i].fsState;
            b.style = list[i].fsStyle;
            b.data = list[i].dwData;
            b.string = list[i].iString;
            added.push_back(b);
        }
        buttons_.insert(buttons_.begin() + long(at), added.begin(), added.end());
        // Buttons inserted at or before the menu titles push them right by count. Buttons appended
        // at the very end never move menuPos_, so with menuPos_ 2 and two buttons, an appended
        // third button flows after the titles.
        if (menu_ && menuPos_ >= int(at) && at < buttons_.size() - count) menuPos_ += int(count);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    LRESULT InsertMenu(HMENU menu, int position) {
        if (!IsMenu(menu)) return FALSE;
        // The toolbar owns the menu from here on. An earlier, different menu is destroyed, but
        // giving the same menu twice keeps it.
        if (menu_ && menu_ != menu) DestroyMenu(menu_);
        menu_ = menu;
        // Clamped to 0..button count. A position equal to the count puts the titles after every
        // button.
        menuPos_ = std::clamp(position, 0, int(buttons_.size()));
        user::menu::SetBarWindow(TopNotify(), hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return TRUE;
    }

    // ---- Layout --------------------------------------------------------------------

    int MenuTitleWidth(HDC dc, const std::u16string& title) const {
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, title.c_str(), int(title.size()), &r, DT_SINGLELINE | DT_CALCRECT);
        // The measured text width plus the padding on both sides together.
        return r.right - r.left + kMenuPadding;
    }

    struct Adornment {
        int hit;
        int width;
    };
    // The order is close, OK, help. Layout places them from the right, so close is rightmost. OK
    // is 6 pixels wider than the others.
    std::vector<Adornment> Adornments() const {
        std::vector<Adornment> out;
        int h = ButtonHeight();
        if (adornments_ & kAdornClose) out.push_back({HTCLOSE, h});
        if (adornments_ & CMDBAR_OK) out.push_back({HTOKBUTTON, h + 6});
        if (adornments_ & CMDBAR_HELP) out.push_back({HTHELP, h});
        return out;
    }

    int ButtonHeight() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        // The button height, capped at the client height minus 4 and never below 4. Example: with
        // cy 22, a client 26 high gives 22 and a client 20 high gives 16.
        return std::min<int>(buttonSize_.cy, std::max<int>(4, c.bottom - 4));
    }

    // Places every part; what does not fit goes behind the chevron.
    std::vector<Placed> Layout() {
        std::vector<Placed> out;
        RECT c;
        GetClientRect(hwnd_, &c);
        int h = ButtonHeight();
        int top = (c.bottom - h) / 2;
        // Adornments are placed from one pixel inside the right edge, with 2 pixels between them.
        // right ends up as the left limit for everything else.
        int right = c.right - 1;
        for (const Adornment& a : Adornments()) {
            out.push_back(Placed{Part{PartKind::Adornment, a.hit}, RECT{right - a.width, top, right, top + h}});
            right -= a.width + 2;
        }
        // Only the adornments are placed. Buttons and menu titles are not laid out at all.
        if (adornmentsOnly_) return out;
        // Everything else, left to right.
        std::vector<std::pair<Part, int>> flow;
        HDC dc = GetDC(hwnd_);
        // Titles are measured in the toolbar's font, selected into the window's DC.
        HGDIOBJ old = SelectObject(dc, Font());
        int menuCount = menu_ ? GetMenuItemCount(menu_) : 0;
        auto addMenu = [&] {
            for (int i = 0; i < menuCount; ++i) {
                WCHAR title[128];
                GetMenuStringW(menu_, UINT(i), title, 128, MF_BYPOSITION);
                flow.push_back({Part{PartKind::Menu, i}, MenuTitleWidth(dc, title)});
            }
        };
        // The loop runs one step past the last button, so titles placed at the end still get
        // added.
        for (size_t i = 0; i <= buttons_.size(); ++i) {
            if (menu_ && int(i) == menuPos_) addMenu();
            if (i == buttons_.size()) break;
            const Button& b = buttons_[i];
            // A hidden button takes no room and does not go into the overflow menu either.
            if (b.state & TBSTATE_HIDDEN) continue;
            int w = (b.style & TBSTYLE_SEP) ? (b.image > 0 ? b.image : kSeparatorWidth) : buttonSize_.cx;
            flow.push_back({Part{PartKind::Button, int(i)}, w});
        }
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        // Starts at 2 to match the left margin at which x starts.
        int total = 2;
        for (auto& [part, w] : flow) total += w;
        int limit = right;
        // The chevron's width is reserved only when the parts overflow. Example: with right 200
        // and a total of 230, the limit becomes 186.
        bool overflow = total > limit;
        if (overflow) limit -= kChevronWidth;
        int x = 2;
        bool hiding = false;
        hidden_.clear();
        for (auto& [part, w] : flow) {
            // Once one part spills, every later part is hidden too, even a narrow one, so the
            // visible parts stay in order.
            if (hiding || x + w > limit) {
                hiding = true;
                hidden_.push_back(part);
                continue;
            }
            // Menu titles run the full client height less a pixel at each side. Buttons use the
            // centred button height.
            int partTop = part.kind == PartKind::Menu ? 1 : top;
            int partBottom = part.kind == PartKind::Menu ? c.bottom - 1 : top + h;
            out.push_back(Placed{part, RECT{x, partTop, x + w, partBottom}});
            x += w;
        }
        if (overflow)
            out.push_back(Placed{Part{PartKind::Chevron, 0}, RECT{limit, top, limit + kChevronWidth, top + h}});
        return out;
    }

    // Runs a full layout on every call. A part with no room gives an empty rectangle.
    RECT RectOf(Part part) {
        for (const Placed& p : Layout())
            if (p.part == part) return p.rect;
        return RECT{};
    }

    // Returns the first placed part containing the point, or None.
    Part HitTest(POINT pt) {
        for (const Placed& p : Layout())
            if (PtInRect(&p.rect, pt)) return p.part;
        return Part{};
    }

    // ---- Painting -----------------------------------------------------------------

    void Paint(HDC dc) {
        RECT c;
        GetClientRect(hwnd_, &c);
        FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
        // A one-pixel shadow line along the bottom edge.
        RECT line{c.left, c.bottom - 1, c.right, c.bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
        HGDIOBJ oldFont = SelectObject(dc, Font());
        SetBkMode(dc, TRANSPARENT);
        for (const Placed& p : Layout()) PaintPart(dc, p);
        SelectObject(dc, oldFont);
    }

    void PaintPart(HDC dc, const Placed& p) {
        RECT r = p.rect;
        // A part looks pressed only while the pen that pressed it is still over it.
        bool down = pressed_ == p.part && pressedInside_;
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        switch (p.part.kind) {
            case PartKind::Button: {
                const Button& b = buttons_[size_t(p.part.index)];
                if (b.style & TBSTYLE_SEP) {
                    int x = (r.left + r.right) / 2;
                    // Two one-pixel lines, shadow then highlight, at the middle of the separator
                    // give an etched line.
                    RECT l1{x - 1, r.top + 2, x, r.bottom - 2}, l2{x, r.top + 2, x + 1, r.bottom - 2};
                    FillRect(dc, &l1, GetSysColorBrush(COLOR_BTNSHADOW));
                    FillRect(dc, &l2, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                    return;
                }
                bool enabled = b.state & TBSTATE_ENABLED;
                bool checked = b.state & TBSTATE_CHECKED;
                // TBSTATE_PRESSED draws as pushed even with no pen on the button.
                bool pushed = down || (b.state & TBSTATE_PRESSED);
                if (pushed || checked) {
                    FillRect(dc, &r, GetSysColorBrush(pushed ? COLOR_BTNSHADOW : COLOR_3DLIGHT));
                    FrameRect(dc, &r, black);
                }
                int offset = pushed ? 1 : 0;
                // The image is centred by bitmapSize_ and shifted one pixel down and right when
                // pushed. A disabled button's image is drawn dimmed.
                int ix = (r.left + r.right - bitmapSize_.cx) / 2 + offset;
                int iy = (r.top + r.bottom - bitmapSize_.cy) / 2 + offset;
                DrawImage(images_, b.image, dc, ix, iy, !enabled);
                return;
            }
            case PartKind::Menu: {
                WCHAR title[128];
                GetMenuStringW(menu_, UINT(p.part.index), title, 128, MF_BYPOSITION);
                bool open = openMenu_ == p.part.index;
                UINT state = GetMenuState(menu_, UINT(p.part.index), MF_BYPOSITION);
                // A title whose state cannot be found draws as disabled.
                bool enabled = state != kMenuStateNotFound && !(state & (MF_GRAYED | MF_DISABLED));
                if (open) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
                SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : open ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
                DrawTextW(dc, title, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                return;
            }
            // The index is the adornment's hit code, which tells the painter which caption button
            // to draw.
            case PartKind::Adornment: user::PaintCaptionButton(dc, r, p.part.index, down); return;
            case PartKind::Chevron: {
                if (down) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
                SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
                DrawTextW(dc, u"\u00BB", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                return;
            }
            default: return;
        }
    }

    // ---- The pen --------------------------------------------------------------------

    void SetPressed(Part part, bool inside) {
        // Returns early when nothing changes, so it does not invalidate the window on every pen
        // move.
        if (pressed_ == part && pressedInside_ == inside) return;
        pressed_ = part;
        pressedInside_ = inside;
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    void PenDown(POINT pt) {
        Part part = HitTest(pt);
        switch (part.kind) {
            // A menu title opens its menu at once, with no capture and no pressed state.
            case PartKind::Menu: TrackMenu(part.index, false); return;
            case PartKind::Button: {
                const Button& b = buttons_[size_t(part.index)];
                // Separators and disabled buttons ignore the pen. Adornments and the chevron can
                // always be pressed.
                if ((b.style & TBSTYLE_SEP) || !(b.state & TBSTATE_ENABLED)) return;
                break;
            }
            case PartKind::None: return;
            default: break;
        }
        SetPressed(part, true);
        SetCapture(hwnd_);
        // The tooltip timer runs only for a button that has its own tip, or whose toolbar asks its
        // parent for tips.
        if (part.kind == PartKind::Button &&
            (!buttons_[size_t(part.index)].tip.empty() || (GetWindowLongW(hwnd_, GWL_STYLE) & TBSTYLE_TOOLTIPS)))
            SetTimer(hwnd_, kTooltipTimer, kTooltipDelayMs, nullptr);
    }

    void PenMove(POINT pt) {
        if (pressed_.kind == PartKind::None) return;
        // Tracks whether the pen is still over the pressed part, and redraws only when that
        // changes.
        bool inside = HitTest(pt) == pressed_;
        if (inside != pressedInside_) SetPressed(pressed_, inside);
    }

    void PenUp(POINT pt) {
        if (pressed_.kind == PartKind::None) return;
        Part part = pressed_;
        bool inside = HitTest(pt) == part;
        KillTimer(hwnd_, kTooltipTimer);
        HideTooltip();
        // The press is cleared before the capture is released, so any WM_CAPTURECHANGED that the
        // release brings finds nothing pressed.
        SetPressed(Part{}, false);
        if (GetCapture() == hwnd_) ReleaseCapture();
        // Lifting the pen off the pressed part cancels the press without an action.
        if (!inside) return;
        switch (part.kind) {
            case PartKind::Button: Click(part.index); return;
            case PartKind::Adornment: Adorn(part.index); return;
            case PartKind::Chevron: Overflow(); return;
            default: return;
        }
    }

    // A button's click: check buttons change their state, then the command
    // goes to the notify window.
    void Click(int index) {
        Button& b = buttons_[size_t(index)];
        if (b.style & TBSTYLE_CHECK) {
            // Both bits of TBSTYLE_CHECKGROUP set make this a group button. The group is the run
            // of adjacent check-group buttons around it. All of them are unchecked, then this one
            // is checked, so tapping the checked member keeps it checked. Example: for buttons g0
            // (checked), g1 and a plain button, tapping g1 gives first 0 and last 1, and checks g1
            // alone.
            if ((b.style & TBSTYLE_GROUP) == TBSTYLE_GROUP && (b.style & TBSTYLE_CHECK)) {
                size_t first = size_t(index), last = size_t(index);
                auto inGroup = [&](size_t i) { return (buttons_[i].style & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
                while (first > 0 && inGroup(first - 1)) --first;
                while (last + 1 < buttons_.size() && inGroup(last + 1)) ++last;
                for (size_t i = first; i <= last; ++i) buttons_[i].state &= BYTE(~TBSTATE_CHECKED);
                b.state |= TBSTATE_CHECKED;
            } else {
                // A plain check button toggles.
                b.state ^= TBSTATE_CHECKED;
            }
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        // Sent, not posted, with the toolbar as lParam. It goes to notify_, which TB_SETPARENT can
        // change.
        SendMessageW(notify_, WM_COMMAND, MAKEWPARAM(WORD(b.command), 0), reinterpret_cast<LPARAM>(hwnd_));
    }

    void Adorn(int hit) {
        HWND top = TopNotify();
        switch (hit) {
            // Close and OK are posted to the top-level window, OK as WM_COMMAND IDOK with no
            // control.
            case HTCLOSE: PostMessageW(top, WM_CLOSE, 0, 0); return;
            case HTOKBUTTON: PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0); return;
            case HTHELP: {
                RECT r = RectOf(Part{PartKind::Adornment, HTHELP});
                // Help is sent with the help button's top-left corner in screen coordinates as the
                // point.
                POINT at{r.left, r.top};
                ClientToScreen(hwnd_, &at);
                HELPINFO info{sizeof info, HELPINFO_WINDOW, GetDlgCtrlID(hwnd_), hwnd_, 0, at};
                SendMessageW(top, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
                return;
            }
            default: return;
        }
    }

    void TrackMenu(int index, bool keyboard) {
        // The handle is copied because the toolbar may be destroyed while the menu is tracked.
        // After that, no member may be touched.
        HWND self = hwnd_;
        UINT command = user::menu::TrackBar(*this, notify_, index, keyboard);
        if (!IsWindow(self)) return;
        Highlight(-1);
        // The chosen command is posted, not sent, with no control handle.
        if (command) PostMessageW(notify_, WM_COMMAND, MAKEWPARAM(WORD(command), 0), 0);
    }

    void OpenMenuByKey(char16_t c) {
        if (!menu_) return;
        int count = GetMenuItemCount(menu_);
        if (count <= 0) return;
        if (c == 0) {
            TrackMenu(0, true);
            return;
        }
        // The key is compared, upper-cased, with each title's mnemonic. The first match opens by
        // keyboard, and no match beeps.
        char16_t key = ToUpper16(c);
        for (int i = 0; i < count; ++i) {
            WCHAR title[128];
            GetMenuStringW(menu_, UINT(i), title, 128, MF_BYPOSITION);
            if (user::menu::MnemonicOf(title) == key) {
                TrackMenu(i, true);
                return;
            }
        }
        MessageBeep(0);
    }

    // The "»" button: a menu of what did not fit.
    void Overflow() {
        // The menu's items for buttons, above any command's id.
        constexpr UINT_PTR kFirstButtonItem = 0x10000;
        // Refreshes hidden_ for the current size. RectOf below runs Layout again and refills it,
        // so the list is copied first.
        Layout();
        std::vector<Part> hidden = hidden_;
        HMENU list = CreatePopupMenu();
        std::vector<HMENU> borrowed;
        for (const Part& part : hidden) {
            if (part.kind == PartKind::Menu) {
                WCHAR title[128];
                GetMenuStringW(menu_, UINT(part.index), title, 128, MF_BYPOSITION);
                // A hidden title becomes a submenu that borrows the menu bar's own popup. A title
                // without a popup is left out.
                HMENU sub = GetSubMenu(menu_, part.index);
                if (!sub) continue;
                AppendMenuW(list, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), title);
                borrowed.push_back(sub);
            } else if (part.kind == PartKind::Button) {
                const Button& b = buttons_[size_t(part.index)];
                if (b.style & TBSTYLE_SEP) {
                    AppendMenuW(list, MF_SEPARATOR, 0, nullptr);
                    continue;
                }
                // The item text is the button's tip, or its command number if it has none.
                std::u16string text = b.tip.empty() ? FormatW(u"%d", b.command) : b.tip;
                UINT flags = MF_STRING | ((b.state & TBSTATE_ENABLED) ? 0 : MF_GRAYED) |
                             ((b.state & TBSTATE_CHECKED) ? MF_CHECKED : 0);
                AppendMenuW(list, flags, kFirstButtonItem + UINT_PTR(part.index), text.c_str());
            }
        }
        RECT r = RectOf(Part{PartKind::Chevron, 0});
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        TPMPARAMS params{sizeof params, r};
        HWND self = hwnd_;
        // TPM_RETURNCMD returns the choice instead of sending WM_COMMAND. The menu is aligned
        // right at the chevron's bottom-right corner and kept off its rectangle.
        UINT chosen = UINT(TrackPopupMenuEx(list, TPM_RETURNCMD | TPM_RIGHTALIGN, r.right, r.bottom, notify_, &params));
        // The menu bar's pop-ups were only lent.
        for (HMENU sub : borrowed)
            for (int i = GetMenuItemCount(list) - 1; i >= 0; --i)
                if (GetSubMenu(list, i) == sub) RemoveMenu(list, UINT(i), MF_BYPOSITION);
        DestroyMenu(list);
        if (!chosen || !IsWindow(self)) return;
        // A button item acts like a tap on the button, check state included. Any other id came
        // from a borrowed popup and is posted.
        if (chosen >= kFirstButtonItem && chosen - kFirstButtonItem < buttons_.size())
            Click(int(chosen - kFirstButtonItem));
        else PostMessageW(notify_, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    }

    // ---- Tooltips --------------------------------------------------------------------

    // A toolbar of its own lies along its parent's top or bottom edge (CCS_TOP,
    // CCS_BOTTOM; CCS_NOMOVEY keeps its place), as wide as the parent and as
    // high as its buttons; CCS_NORESIZE leaves it as it was made.
    void AlignToParent() {
        DWORD style = DWORD(GetWindowLongW(hwnd_, GWL_STYLE));
        HWND parent = GetParent(hwnd_);
        // CCS_NORESIZE, or having no parent, leaves the window untouched.
        if ((style & CCS_NORESIZE) || !parent) return;
        RECT c, r;
        GetClientRect(parent, &c);
        GetWindowRect(hwnd_, &r);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        // The height is the button height plus 4, or the command bar height if that is larger.
        // With the default cy of 22, that is at least 26.
        int h = std::max<int>(buttonSize_.cy + 4, CommandBarHeight());
        int y = r.top;
        if (!(style & CCS_NOPARENTALIGN)) {
            // Masking with CCS_BOTTOM keeps both low bits. CCS_NOMOVEY alone matches neither case,
            // so the current y is kept.
            if ((style & CCS_BOTTOM) == CCS_BOTTOM) y = c.bottom - h;
            else if ((style & CCS_BOTTOM) == CCS_TOP) y = 0;
        }
        // x is always 0 and the width is always the parent's client width, whatever the alignment.
        SetWindowPos(hwnd_, nullptr, 0, y, c.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The button's tooltip: its own, else (TBSTYLE_TOOLTIPS) the parent's answer.
    std::u16string TipOf(int index) {
        const Button& b = buttons_[size_t(index)];
        // A button's own tip always wins. The parent is asked only under TBSTYLE_TOOLTIPS, and
        // only if there is a notify window.
        if (!b.tip.empty() || !(GetWindowLongW(hwnd_, GWL_STYLE) & TBSTYLE_TOOLTIPS) || !notify_) return b.tip;
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = hwnd_;
        info.hdr.idFrom = UINT_PTR(b.command);
        info.hdr.code = TTN_GETDISPINFOW;
        // The parent may answer in three ways: a string resource id together with a module, a text
        // pointer, or text written into szText.
        SendMessageW(notify_, WM_NOTIFY, WPARAM(b.command), reinterpret_cast<LPARAM>(&info));
        if (info.hinst && info.lpszText && IS_INTRESOURCE(info.lpszText)) {
            WCHAR buf[80] = {};
            int n = LoadStringW(info.hinst, UINT(reinterpret_cast<uintptr_t>(info.lpszText)), buf, 80);
            // Resource text is loaded into at most 80 characters. A failed load gives an empty
            // tip.
            return std::u16string(buf, size_t(std::max(n, 0)));
        }
        if (info.lpszText && !IS_INTRESOURCE(info.lpszText)) {
            std::u16string text;
            // Pointer text is copied up to its terminator, and at most 80 characters.
            for (size_t i = 0; i < 80 && info.lpszText[i]; ++i) text.push_back(info.lpszText[i]);
            return text;
        }
        // The last element of szText is forced to zero, so the read stops inside the array.
        info.szText[79] = 0;
        return info.szText;
    }

    void ShowTooltip(int index) {
        const std::u16string tip = TipOf(index);
        if (tip.empty()) return;
        // The class is registered once per process. It counts as available if registration
        // succeeds now or the class already exists. If neither holds, no tooltip ever shows.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.style = CS_GLOBALCLASS;
            wc.lpfnWndProc = TooltipProc;
            wc.lpszClassName = kTooltipClass;
            return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, kTooltipClass, &wc);
        }();
        if (!registered) return;
        SIZE s = TextExtent(hwnd_, nullptr, tip);
        RECT r = RectOf(Part{PartKind::Button, index});
        MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
        // The tip is the text size plus 8 pixels wide and plus 4 pixels high. Its x is clamped so
        // the tip stays on the screen.
        int w = s.cx + 8, h = s.cy + 4;
        int x = std::clamp<int>(r.left, 0, std::max(0, int(GetSystemMetrics(SM_CXSCREEN)) - w));
        int y = r.bottom + 2;
        // A toolbar along the bottom shows its tips above it.
        if (y + h > GetSystemMetrics(SM_CYSCREEN) - user::kTaskbarHeight) y = r.top - h - 2;
        HideTooltip();
        // Any earlier tip is destroyed first. The new one is an unowned topmost popup, shown
        // without taking activation.
        tooltip_ = CreateWindowExW(WS_EX_TOPMOST, kTooltipClass, tip.c_str(), WS_POPUP | WS_BORDER, x, y, w, h, nullptr,
                                   nullptr, nullptr, nullptr);
        if (tooltip_) {
            ShowWindow(tooltip_, SW_SHOWNA);
            UpdateWindow(tooltip_);
        }
    }

    void HideTooltip() {
        if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
        tooltip_ = nullptr;
    }

    HWND hwnd_;
    // Receives WM_COMMAND and WM_NOTIFY. Changed by TB_SETPARENT.
    HWND notify_;
    bool commandBar_ = false;
    // Set by kMsgAdornmentsOnly. Layout then places nothing but the adornments.
    bool adornmentsOnly_ = false;
    HFONT font_ = nullptr;
    HIMAGELIST images_ = nullptr;
    bool ownsImages_ = false;
    // The image size that images are centred by, and the size of the toolbar's own image list.
    SIZE bitmapSize_{16, 16};
    // Each button's width and the cap on its height.
    SIZE buttonSize_{23, 22};
    std::vector<Button> buttons_;
    // Owned by the toolbar from InsertMenu on, and destroyed with it.
    HMENU menu_ = nullptr;
    // The index of the button before which the menu titles flow.
    int menuPos_ = 0;
    // The title highlighted while its menu is tracked, or -1.
    int openMenu_ = -1;
    // Bits for the close, OK and help buttons at the right end.
    DWORD adornments_ = 0;
    Part pressed_;
    bool pressedInside_ = false;
    // The parts that did not fit in the last layout, which the chevron's menu lists.
    std::vector<Part> hidden_;
    HWND tooltip_ = nullptr;
};

}  // namespace

// Registers the toolbar class name, handled by the Toolbar class through the shared control
// procedure.
bool RegisterToolbarClass() { return RegisterControlClass(TOOLBARCLASSNAMEW, ControlProc<Toolbar>); }

}  // namespace controls
