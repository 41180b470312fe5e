// SysListView32, the list view (see listview.h): its window procedure, which
// hands every message to the file whose job it is (listview_internal.h
// lists them). The items themselves live in listview_store.h.
#include <utility>

#include "platform/controls/common_controls.h"
#include "platform/controls/listview_internal.h"

namespace controls {
namespace listview {

// The store gets this window as its owner, so its display-information requests go to this window's
// parent.
ListView::ListView(HWND hwnd, const CREATESTRUCTW& cs) : hwnd_(hwnd), items_(hwnd) {
    // Owner data is decided once, from the LVS_OWNERDATA creation style.
    items_.SetOwnerData(cs.style & LVS_OWNERDATA);
    bk_ = GetSysColor(COLOR_WINDOW);
    text_ = GetSysColor(COLOR_WINDOWTEXT);
}

ListView::~ListView() {
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
}

LRESULT ListView::Handle(UINT msg, WPARAM w, LPARAM l) {
    // Items inserted one after another leave the bars to the next other
    // message (the first paint at the latest): a bar painted per row
    // would make filling a long list slow.
    if (barsStale_ && msg != LVM_INSERTITEMW && msg != LVM_SETITEMTEXTW && msg != LVM_SETITEMW) {
        // The flag is cleared before the update, so a message handled during the update does not
        // start it again.
        barsStale_ = false;
        UpdateScrollBars();
    }
    switch (msg) {
        // Sets the bars up for the empty list before the first paint.
        case WM_CREATE: UpdateScrollBars(); return 0;
        case WM_DESTROY: EndEdit(false); return 0;
        case WM_PAINT: return PaintWindow(hwnd_, [this](HDC dc, const RECT& dirty) { Paint(dc, dirty); });
        case WM_ERASEBKGND: return EraseBackground(reinterpret_cast<HDC>(w));
        case WM_SIZE: Resized(); return 0;
        case WM_SETFONT: SetFont(reinterpret_cast<HFONT>(w), l != 0); return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
        case WM_SETREDRAW: SetRedraw(w != 0); return 0;
        // The dialog manager leaves arrow keys and characters to the list, so they reach Key and
        // TypeAhead.
        case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS: FocusChanged(true); return 0;
        case WM_KILLFOCUS: FocusChanged(false); return 0;
        case WM_LBUTTONDOWN: PenDown(PenPoint(l), w, false); return 0;
        // The true flag marks a double click. These messages arrive only because the class is
        // registered with CS_DBLCLKS.
        case WM_LBUTTONDBLCLK: PenDown(PenPoint(l), w, true); return 0;
        case WM_MOUSEMOVE: PenMove(PenPoint(l)); return 0;
        case WM_LBUTTONUP: PenUp(PenPoint(l)); return 0;
        case WM_CAPTURECHANGED: CaptureChanged(reinterpret_cast<HWND>(l)); return 0;
        case WM_TIMER: TimerFired(w); return 0;
        case WM_KEYDOWN: Key(int(w)); return 0;
        case WM_CHAR: TypeAhead(char16_t(w)); return 0;
        case WM_VSCROLL: ScrollBarMoved(true, LOWORD(w), HIWORD(w)); return 0;
        case WM_HSCROLL: ScrollBarMoved(false, LOWORD(w), HIWORD(w)); return 0;
        case WM_COMMAND: return 0;  // the label editor's notifications
        default:
            // The list view's message range is LVM_FIRST plus 0x100. Anything outside it, and not
            // handled above, goes to DefWindowProcW.
            if (msg >= LVM_FIRST && msg < LVM_FIRST + 0x100) return Message(msg, w, l);
            return DefWindowProcW(hwnd_, msg, w, l);
    }
}

// The list view's own messages, one line each.
LRESULT ListView::Message(UINT msg, WPARAM w, LPARAM l) {
    // The casts run only in the case that calls them, so l is read as a pointer only by messages
    // that pass one.
    auto item = [l] { return reinterpret_cast<LVITEMW*>(l); };
    auto column = [l] { return reinterpret_cast<LVCOLUMNW*>(l); };
    switch (msg) {
        case LVM_GETBKCOLOR: return LRESULT(bk_);
        case LVM_SETBKCOLOR: return SetColour(bk_, COLORREF(l));
        case LVM_GETTEXTCOLOR: return LRESULT(text_);
        case LVM_SETTEXTCOLOR: return SetColour(text_, COLORREF(l));
        case LVM_GETTEXTBKCOLOR: return LRESULT(textBk_);
        case LVM_SETTEXTBKCOLOR: return SetColour(textBk_, COLORREF(l));
        case LVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(ImageList(w));
        case LVM_SETIMAGELIST: return reinterpret_cast<LRESULT>(SetImageList(w, reinterpret_cast<HIMAGELIST>(l)));
        case LVM_GETITEMCOUNT: return items_.Count();
        case LVM_SETITEMCOUNT: return SetItemCount(int(w));
        case LVM_INSERTITEMW: return InsertItem(item());
        case LVM_DELETEITEM: return DeleteItem(int(w));
        case LVM_DELETEALLITEMS: return DeleteAll();
        case LVM_GETITEMW: return GetItem(item());
        case LVM_SETITEMW: return SetItem(item());
        case LVM_GETITEMTEXTW: return GetItemText(int(w), item());
        case LVM_SETITEMTEXTW: return SetItemText(int(w), item());
        // Reads the stored state, not ShownState, so bits under the callback mask come back as
        // stored rather than asked of the parent.
        case LVM_GETITEMSTATE: return items_.State(int(w)) & UINT(l);
        case LVM_SETITEMSTATE: return SetItemState(int(w), item());
        case LVM_GETCALLBACKMASK: return items_.CallbackMask();
        case LVM_SETCALLBACKMASK: items_.SetCallbackMask(UINT(w)); return TRUE;
        case LVM_GETNEXTITEM: return NextItem(int(w), UINT(l));
        case LVM_GETSELECTEDCOUNT: return selected_;
        case LVM_GETSELECTIONMARK: return mark_;
        // std::exchange returns the previous mark, which becomes the message's result.
        case LVM_SETSELECTIONMARK: return std::exchange(mark_, int(l));
        case LVM_GETITEMRECT: return GetItemRect(int(w), reinterpret_cast<RECT*>(l));
        case LVM_GETSUBITEMRECT: return GetSubItemRect(int(w), reinterpret_cast<RECT*>(l));
        case LVM_HITTEST: return HitTestMessage(reinterpret_cast<LVHITTESTINFO*>(l), false);
        case LVM_SUBITEMHITTEST: return HitTestMessage(reinterpret_cast<LVHITTESTINFO*>(l), true);
        case LVM_ENSUREVISIBLE: return EnsureVisible(int(w), l != 0);
        case LVM_SCROLL: return Scroll(int(w), int(l));
        case LVM_REDRAWITEMS: return RedrawItems(int(w), int(l));
        case LVM_UPDATE: RedrawItem(int(w)); return TRUE;
        case LVM_ARRANGE: return Arrange();
        case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(edit_);
        case LVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabelMessage(int(w)));
        case LVM_INSERTCOLUMNW: return InsertColumn(int(w), column());
        case LVM_SETCOLUMNW: return SetColumn(int(w), column());
        case LVM_GETCOLUMNW: return GetColumn(int(w), column());
        case LVM_DELETECOLUMN: return DeleteColumn(w);
        case LVM_GETCOLUMNWIDTH: return ColumnWidth(w);
        // The low word is sign-extended, so the special negative widths survive: 0xFFFE becomes
        // -2.
        case LVM_SETCOLUMNWIDTH: return SetColumnWidth(int(w), int(int16_t(LOWORD(l))));
        case LVM_GETHEADER: return 0;
        case LVM_GETVIEWRECT: return GetViewRect(reinterpret_cast<RECT*>(l));
        case LVM_GETORIGIN: return GetOrigin(reinterpret_cast<POINT*>(l));
        case LVM_GETTOPINDEX: return TopIndex();
        case LVM_GETCOUNTPERPAGE: return CountPerPage();
        case LVM_SORTITEMS: return SortItems(reinterpret_cast<PFNLVCOMPARE>(l), LPARAM(w));
        case LVM_FINDITEMW: return FindItem(int(w), reinterpret_cast<const LVFINDINFOW*>(l));
        case LVM_GETSTRINGWIDTHW: return StringWidth(reinterpret_cast<LPCWSTR>(l));
        // A zero wParam passes a mask with every bit set, so lParam sets the whole extended style.
        case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(w ? DWORD(w) : 0xFFFFFFFFu, DWORD(l));
        case LVM_GETEXTENDEDLISTVIEWSTYLE: return exStyle_;
        case LVM_GETHOTITEM: return hot_;
        case LVM_SETHOTITEM: return SetHotItem(int(w));
        case LVM_GETITEMSPACING: return ItemSpacing(w != 0);
        case LVM_SETICONSPACING: return SetIconSpacing(l);
        // Both coordinates are sign-extended from 16 bits, so a point left of or above the origin
        // keeps its sign: 0xFFF6 becomes -10.
        case LVM_SETITEMPOSITION: return SetItemPosition(int(w), POINT{int16_t(LOWORD(l)), int16_t(HIWORD(l))});
        case LVM_GETITEMPOSITION: return GetItemPosition(int(w), reinterpret_cast<POINT*>(l));
        case LVM_APPROXIMATEVIEWRECT: return ApproximateViewRect(int(w));
        default: return DefWindowProcW(hwnd_, msg, w, l);
    }
}

}  // namespace listview

// CS_DBLCLKS makes the system send WM_LBUTTONDBLCLK, which Handle passes to PenDown as a double
// click.
bool RegisterListViewClass() { return RegisterControlClass(WC_LISTVIEWW, ControlProc<listview::ListView>, CS_DBLCLKS); }

}  // namespace controls
