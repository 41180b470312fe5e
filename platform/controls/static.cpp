// STATIC: labels (left, centred, right, unwrapped, simple), icons and
// bitmaps, filled rectangles, frames and etched lines, and owner-drawn
// statics. Without SS_NOTIFY a static lets taps through to what is beneath.
#include "platform/controls/standard.h"

#include "platform/controls/control.h"

namespace controls {
namespace {

// Any picture lives in image_, with its kind in imageType_. ownsImage_ says whether this control
// loaded it from its title and so must free it.
class Static : public ControlBase {
public:
    // The creating module's instance is kept because picture names in the title are looked up in
    // that module.
    Static(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd), instance_(cs.hInstance) {}

    // Frees the picture only if it was loaded from the title. One given by STM_SETIMAGE or
    // STM_SETICON stays with the caller.
    ~Static() { DropImage(); }

    LRESULT Handle(UINT msg, WPARAM w, LPARAM l) {
        switch (msg) {
            case WM_CREATE: {
                auto* cs = reinterpret_cast<const CREATESTRUCTW*>(l);
                // WS_EX_TRANSPARENT is what lets taps pass to the window beneath. It is added only
                // here, at creation, so setting SS_NOTIFY later does not remove it.
                if (!(Style() & SS_NOTIFY))
                    SetWindowLongW(hwnd_, GWL_EXSTYLE, GetWindowLongW(hwnd_, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
                if (Type() == SS_ICON || Type() == SS_BITMAP) LoadImageFromTitle(cs->lpszName);
                return 0;
            }
            case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc) { Paint(dc); });
            case WM_ERASEBKGND: return 1;
            case WM_GETDLGCODE: return DLGC_STATIC;
            case WM_SETFONT: return KeepFont(hwnd_, font_, w, l);
            case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
            case WM_SETTEXT: {
                auto text = reinterpret_cast<LPCWSTR>(l);
                // Only an icon or bitmap static reads a title beginning with 0xFFFF as a resource
                // number. Any other title, including a plain name on an image static, is stored as
                // text by DefWindowProcW and the control repaints.
                if ((Type() == SS_ICON || Type() == SS_BITMAP) && text && text[0] == 0xFFFF) {
                    LoadImageFromTitle(text);
                    return TRUE;
                }
                LRESULT r = DefWindowProcW(hwnd_, msg, w, l);
                InvalidateRect(hwnd_, nullptr, FALSE);
                return r;
            }
            case WM_ENABLE:
                // Enable and disable are reported only with SS_NOTIFY. The repaint is needed
                // because disabled text is drawn in COLOR_GRAYTEXT.
                if (Style() & SS_NOTIFY) NotifyParent(hwnd_, w ? STN_ENABLE : STN_DISABLE);
                InvalidateRect(hwnd_, nullptr, FALSE);
                return 0;
            case WM_LBUTTONDOWN:
                if (Style() & SS_NOTIFY) NotifyParent(hwnd_, STN_CLICKED);
                return 0;
            case WM_LBUTTONDBLCLK:
                if (Style() & SS_NOTIFY) NotifyParent(hwnd_, STN_DBLCLK);
                return 0;
            case STM_SETICON: return SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(w));
            case STM_GETICON: return imageType_ == IMAGE_ICON ? reinterpret_cast<LRESULT>(image_) : 0;
            case STM_SETIMAGE: return SetImage(UINT(w), reinterpret_cast<HANDLE>(l));
            // Asking for a kind other than the one held returns 0, so a caller cannot get an icon
            // back as a bitmap.
            case STM_GETIMAGE: return UINT(w) == imageType_ ? reinterpret_cast<LRESULT>(image_) : 0;
            default: return DefWindowProcW(hwnd_, msg, w, l);
        }
    }

private:
    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    DWORD Type() const { return Style() & SS_TYPEMASK; }

    // The title of an icon or bitmap static names its picture: 0xFFFF and a
    // resource number, or a resource name.
    void LoadImageFromTitle(LPCWSTR title) {
        if (!title || !*title) return;
        // A title of 0xFFFF followed by a number names the resource by that number. Any other
        // title is used as the resource name.
        LPCWSTR name = title[0] == 0xFFFF ? MAKEINTRESOURCEW(title[1]) : title;
        HANDLE image = Type() == SS_ICON ? static_cast<HANDLE>(LoadIconW(instance_, name))
                                         : static_cast<HANDLE>(LoadBitmapW(instance_, name));
        // The new picture is loaded before the old one is dropped, but the old one is dropped
        // either way. A failed load therefore leaves the static with no picture.
        DropImage();
        image_ = image;
        imageType_ = Type() == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP;
        ownsImage_ = image != nullptr;
        // The stored text is cleared through DefWindowProcW directly, so the WM_SETTEXT handler is
        // not re-entered.
        DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
        InvalidateRect(hwnd_, nullptr, FALSE);
    }

    LRESULT SetImage(UINT type, HANDLE image) {
        // A picture loaded from the title is freed and 0 is returned. One handed in earlier goes
        // back to the caller. The new picture is never owned, since DropImage clears ownsImage_.
        HANDLE old = ownsImage_ ? nullptr : image_;  // a picture we loaded is ours to free, not to hand out
        DropImage();
        image_ = image;
        imageType_ = type;
        InvalidateRect(hwnd_, nullptr, FALSE);
        return reinterpret_cast<LRESULT>(old);
    }

    void DropImage() {
        if (ownsImage_ && image_) {
            if (imageType_ == IMAGE_ICON) DestroyIcon(static_cast<HICON>(image_));
            else DeleteObject(image_);
        }
        image_ = nullptr;
        ownsImage_ = false;
    }

    void Paint(HDC dc) {
        RECT r;
        GetClientRect(hwnd_, &r);
        DWORD type = Type();
        if (type == SS_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_STATIC;
            dis.CtlID = UINT(GetDlgCtrlID(hwnd_));
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = IsWindowEnabled(hwnd_) ? 0 : ODS_DISABLED;
            dis.hwndItem = hwnd_;
            dis.hDC = dc;
            dis.rcItem = r;
            SendMessageW(GetParent(hwnd_), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            return;
        }
        // The parent's WM_CTLCOLORSTATIC answer gives the background for text and image types.
        // Rectangle, frame and etched types use fixed system colours.
        HBRUSH bg = ParentColours(hwnd_, dc, WM_CTLCOLORSTATIC);
        switch (type) {
            case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
            case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
            case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
            case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
            case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
            case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
            // Draws two one-pixel lines at the top edge, shadow and then highlight just below it,
            // which reads as a groove.
            case SS_ETCHEDHORZ: {
                RECT line{r.left, r.top, r.right, r.top + 1};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 0, 1);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                return;
            }
            case SS_ETCHEDVERT: {
                RECT line{r.left, r.top, r.left + 1, r.bottom};
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
                OffsetRect(&line, 1, 0);
                FillRect(dc, &line, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
                return;
            }
            case SS_ETCHEDFRAME: {
                RECT f = r;
                DrawEdge(dc, &f, EDGE_ETCHED, BF_RECT);
                return;
            }
            default: break;
        }
        FillRect(dc, &r, bg);
        // SS_SUNKEN draws a one-pixel sunken edge and shrinks r by 1 on each side, so the picture
        // or text stays inside it.
        if (Style() & SS_SUNKEN) {
            RECT f = r;
            DrawEdge(dc, &f, BDR_SUNKENOUTER, BF_RECT);
            InflateRect(&r, -1, -1);
        }
        if (type == SS_ICON || type == SS_BITMAP) {
            PaintImage(dc, r);
            return;
        }
        std::u16string text = WindowText(hwnd_);
        HGDIOBJ old = SelectObject(dc, font_ ? font_ : DefaultFont());
        SetBkMode(dc, TRANSPARENT);
        if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        UINT format = DT_EXPANDTABS;
        switch (type) {
            case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
            case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
            case SS_LEFTNOWORDWRAP:
            case SS_SIMPLE: format |= DT_LEFT | DT_SINGLELINE; break;
            default: format |= DT_LEFT | DT_WORDBREAK; break;
        }
        if (Style() & SS_NOPREFIX) format |= DT_NOPREFIX;
        // SS_ENDELLIPSIS overrides wrapping: the text becomes one line, cut with an ellipsis
        // whatever its alignment.
        if (Style() & SS_ENDELLIPSIS) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
        // DT_VCENTER only affects single-line text, so SS_CENTERIMAGE centres text vertically only
        // for the unwrapped, simple or ellipsis kinds.
        if ((Style() & SS_CENTERIMAGE) && (format & DT_SINGLELINE)) format |= DT_VCENTER;
        DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
        SelectObject(dc, old);
    }

    void PaintImage(HDC dc, const RECT& r) {
        if (!image_) return;
        bool centre = Style() & SS_CENTERIMAGE;
        if (imageType_ == IMAGE_ICON) {
            // The system icon width is used for both directions. For example, r from 0 to 100 with
            // a 32-pixel icon gives x = (0 + 100 - 32) / 2 = 34. With zero width and height,
            // DrawIconEx draws at the icon's own size.
            int size = GetSystemMetrics(SM_CXICON);
            int x = centre ? (r.left + r.right - size) / 2 : r.left;
            int y = centre ? (r.top + r.bottom - size) / 2 : r.top;
            DrawIconEx(dc, x, y, static_cast<HICON>(image_), 0, 0, 0, nullptr, DI_NORMAL);
            return;
        }
        BITMAP bm{};
        // A handle that GetObjectW cannot describe draws nothing.
        if (!GetObjectW(image_, sizeof bm, &bm)) return;
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, image_);
        if (centre) {
            // A centred bitmap stands on its own background: the rest of the
            // control takes the colour of the bitmap's top-left pixel.
            HBRUSH fill = CreateSolidBrush(GetPixel(mem, 0, 0));
            FillRect(dc, &r, fill);
            DeleteObject(fill);
        }
        // The bitmap is drawn at its own size, never stretched. Centred and wider than the
        // control, it starts to its left: 80 wide in 0..50 gives x = (0 + 50 - 80) / 2 = -15.
        int x = centre ? (r.left + r.right - bm.bmWidth) / 2 : r.left;
        int y = centre ? (r.top + r.bottom - bm.bmHeight) / 2 : r.top;
        BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }

    HWND hwnd_;
    HINSTANCE instance_;
    HFONT font_ = nullptr;
    HANDLE image_ = nullptr;
    UINT imageType_ = IMAGE_BITMAP;
    bool ownsImage_ = false;
};

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive, and so for STN_DBLCLK to be sent.
bool RegisterStaticClass() { return RegisterControlClass(u"STATIC", ControlProc<Static>, CS_DBLCLKS); }

}  // namespace controls
