// SysListView32, the list view: items with a label, an image, a state and a
// program value, shown as large icons, small icons, a list or a report of
// columns (with or without column headers). Items can be owner-drawn rows
// (LVS_OWNERDRAWFIXED: WM_MEASUREITEM once for the row height, WM_DRAWITEM
// per row), carry check boxes (LVS_EX_CHECKBOXES: state image 1 unchecked, 2
// checked), be selected one at a time or several (LVS_SINGLESEL, read at
// every use, so a program may switch it), and have their labels edited in
// place (LVS_EDITLABELS, LVN_BEGINLABELEDIT / LVN_ENDLABELEDIT). Texts and
// images may be left to the parent (LPSTR_TEXTCALLBACKW, I_IMAGECALLBACK:
// LVN_GETDISPINFOW asks for them when they are drawn).
//
// The pen: a tap selects the item under it (NM_CLICK after), a tap on a
// check box toggles it, a double tap sends NM_DBLCLK and LVN_ITEMACTIVATE; a
// tap on a column header sends LVN_COLUMNCLICK. Keys move the focus and the
// selection, Space toggles the focused item's check box, Enter sends NM_RETURN
// and F2 edits the focused label. Every state change is asked of the parent
// (LVN_ITEMCHANGING; non-zero refuses) and told (LVN_ITEMCHANGED).
#pragma once
#include "platform/controls/notify.h"
#include "platform/user/user.h"

// ImageList is only declared here, so HIMAGELIST is a pointer to an incomplete type; code that
// includes this header can pass image lists around without seeing their definition.
struct ImageList;
using HIMAGELIST = ImageList*;

// The window class name given when creating the control, as a UTF-16 literal.
constexpr char16_t WC_LISTVIEWW[] = u"SysListView32";

// ---- Styles ------------------------------------------------------------------------------
constexpr DWORD LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003,
                LVS_TYPEMASK = 0x0003, LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_SORTASCENDING = 0x0010,
                LVS_SORTDESCENDING = 0x0020, LVS_SHAREIMAGELISTS = 0x0040, LVS_NOLABELWRAP = 0x0080,
                LVS_AUTOARRANGE = 0x0100, LVS_EDITLABELS = 0x0200, LVS_OWNERDRAWFIXED = 0x0400, LVS_ALIGNTOP = 0x0000,
                LVS_ALIGNLEFT = 0x0800, LVS_OWNERDATA = 0x1000, LVS_NOSCROLL = 0x2000, LVS_NOCOLUMNHEADER = 0x4000,
                LVS_NOSORTHEADER = 0x8000;
// The extended styles are a separate DWORD from the window style and are set through
// LVM_SETEXTENDEDLISTVIEWSTYLE. The input code reads them from exStyle_ for hot tracking and
// one-tap activation.
constexpr DWORD LVS_EX_GRIDLINES = 0x0001, LVS_EX_SUBITEMIMAGES = 0x0002, LVS_EX_CHECKBOXES = 0x0004,
                LVS_EX_TRACKSELECT = 0x0008, LVS_EX_HEADERDRAGDROP = 0x0010, LVS_EX_FULLROWSELECT = 0x0020,
                LVS_EX_ONECLICKACTIVATE = 0x0040, LVS_EX_TWOCLICKACTIVATE = 0x0080;

// ---- Messages -------------------------------------------------------------------------------
constexpr UINT LVM_FIRST = 0x1000;
// Each message is an offset from 0x1000. For example, LVM_GETITEMW is 0x1000 + 75 = 0x104B. Only
// the wide (W) forms of text messages are defined.
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1, LVM_GETIMAGELIST = LVM_FIRST + 2,
               LVM_SETIMAGELIST = LVM_FIRST + 3, LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_DELETEITEM = LVM_FIRST + 8,
               LVM_DELETEALLITEMS = LVM_FIRST + 9, LVM_GETCALLBACKMASK = LVM_FIRST + 10,
               LVM_SETCALLBACKMASK = LVM_FIRST + 11, LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_GETITEMRECT = LVM_FIRST + 14,
               LVM_SETITEMPOSITION = LVM_FIRST + 15, LVM_GETITEMPOSITION = LVM_FIRST + 16, LVM_HITTEST = LVM_FIRST + 18,
               LVM_ENSUREVISIBLE = LVM_FIRST + 19, LVM_SCROLL = LVM_FIRST + 20, LVM_REDRAWITEMS = LVM_FIRST + 21,
               LVM_ARRANGE = LVM_FIRST + 22, LVM_GETEDITCONTROL = LVM_FIRST + 24, LVM_DELETECOLUMN = LVM_FIRST + 28,
               LVM_GETCOLUMNWIDTH = LVM_FIRST + 29, LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_GETHEADER = LVM_FIRST + 31,
               LVM_GETVIEWRECT = LVM_FIRST + 34, LVM_GETTEXTCOLOR = LVM_FIRST + 35, LVM_SETTEXTCOLOR = LVM_FIRST + 36,
               LVM_GETTEXTBKCOLOR = LVM_FIRST + 37, LVM_SETTEXTBKCOLOR = LVM_FIRST + 38,
               LVM_GETTOPINDEX = LVM_FIRST + 39, LVM_GETCOUNTPERPAGE = LVM_FIRST + 40, LVM_GETORIGIN = LVM_FIRST + 41,
               LVM_UPDATE = LVM_FIRST + 42, LVM_SETITEMSTATE = LVM_FIRST + 43, LVM_GETITEMSTATE = LVM_FIRST + 44,
               LVM_SETITEMCOUNT = LVM_FIRST + 47, LVM_SORTITEMS = LVM_FIRST + 48, LVM_GETSELECTEDCOUNT = LVM_FIRST + 50,
               LVM_GETITEMSPACING = LVM_FIRST + 51, LVM_SETICONSPACING = LVM_FIRST + 53,
               LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54, LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55,
               LVM_GETSUBITEMRECT = LVM_FIRST + 56, LVM_SUBITEMHITTEST = LVM_FIRST + 57,
               LVM_SETHOTITEM = LVM_FIRST + 60, LVM_GETHOTITEM = LVM_FIRST + 61,
               LVM_APPROXIMATEVIEWRECT = LVM_FIRST + 64, LVM_GETSELECTIONMARK = LVM_FIRST + 66,
               LVM_SETSELECTIONMARK = LVM_FIRST + 67, LVM_GETITEMW = LVM_FIRST + 75, LVM_SETITEMW = LVM_FIRST + 76,
               LVM_INSERTITEMW = LVM_FIRST + 77, LVM_FINDITEMW = LVM_FIRST + 83, LVM_GETSTRINGWIDTHW = LVM_FIRST + 87,
               LVM_GETCOLUMNW = LVM_FIRST + 95, LVM_SETCOLUMNW = LVM_FIRST + 96, LVM_INSERTCOLUMNW = LVM_FIRST + 97,
               LVM_GETITEMTEXTW = LVM_FIRST + 115, LVM_SETITEMTEXTW = LVM_FIRST + 116, LVM_EDITLABELW = LVM_FIRST + 118;
// The unsuffixed names are aliases of the wide messages, so both spellings send the same number.
constexpr UINT LVM_GETITEM = LVM_GETITEMW, LVM_SETITEM = LVM_SETITEMW, LVM_INSERTITEM = LVM_INSERTITEMW,
               LVM_FINDITEM = LVM_FINDITEMW, LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHW, LVM_GETCOLUMN = LVM_GETCOLUMNW,
               LVM_SETCOLUMN = LVM_SETCOLUMNW, LVM_INSERTCOLUMN = LVM_INSERTCOLUMNW, LVM_GETITEMTEXT = LVM_GETITEMTEXTW,
               LVM_SETITEMTEXT = LVM_SETITEMTEXTW, LVM_EDITLABEL = LVM_EDITLABELW;

// ---- Items --------------------------------------------------------------------------------------
constexpr UINT LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008, LVIF_INDENT = 0x0010,
               LVIF_NORECOMPUTE = 0x0800, LVIF_DI_SETITEM = 0x1000;
// The low four bits are independent flags. Bits 8 to 11 hold an overlay image index and bits 12 to
// 15 a state image index, so one UINT carries all three.
constexpr UINT LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002, LVIS_CUT = 0x0004, LVIS_DROPHILITED = 0x0008,
               LVIS_OVERLAYMASK = 0x0F00, LVIS_STATEIMAGEMASK = 0xF000;
// Moves a state image index into bits 12 to 15; for example 2 gives 0x2000. Only indices 0 to 15
// fit inside LVIS_STATEIMAGEMASK.
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// Moves an overlay index into bits 8 to 11; for example 3 gives 0x0300, inside LVIS_OVERLAYMASK.
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }
// A pointer value of -1 is used only as a marker compared by value. It is never a real string and
// must not be read through.
#define LPSTR_TEXTCALLBACKW (reinterpret_cast<LPWSTR>(intptr_t(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKW
// The iImage counterpart of LPSTR_TEXTCALLBACKW: -1 marks an image to be asked for rather than
// stored.
constexpr int I_IMAGECALLBACK = -1;

struct LVITEMW {
    // LVIF_ bits saying which of the fields below are meaningful; the others are ignored.
    UINT mask;
    int iItem;
    // 0 addresses the item itself; higher numbers address the report columns' subitems.
    int iSubItem;
    UINT state;
    // Only the state bits set here are read from or written to state.
    UINT stateMask;
    LPWSTR pszText;
    // The capacity of pszText in characters when the text is read back.
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
};
using LVITEM = LVITEMW;
using LPLVITEMW = LVITEMW*;
using LPLVITEM = LVITEMW*;

// ---- Columns ----------------------------------------------------------------------------------------
constexpr UINT LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008, LVCF_IMAGE = 0x0010,
               LVCF_ORDER = 0x0020;
// The low two bits choose the alignment (LVCFMT_JUSTIFYMASK extracts them); LVCFMT_IMAGE is an
// independent bit.
constexpr int LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002, LVCFMT_JUSTIFYMASK = 0x0003,
              LVCFMT_IMAGE = 0x0800;
// Special widths for LVM_SETCOLUMNWIDTH. ListView_SetColumnWidth sends only the low 16 bits, so -1
// arrives as 0xFFFF and -2 as 0xFFFE.
constexpr int LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2;

// Column description, masked by LVCF_ bits in the same way LVITEMW is masked by LVIF_ bits.
struct LVCOLUMNW {
    UINT mask;
    int fmt;
    int cx;
    LPWSTR pszText;
    int cchTextMax;
    int iSubItem;
    int iImage;
    int iOrder;
};
using LVCOLUMN = LVCOLUMNW;
using LPLVCOLUMNW = LVCOLUMNW*;
using LPLVCOLUMN = LVCOLUMNW*;

// ---- Finding, hit testing, rectangles -----------------------------------------------------------------
constexpr UINT LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002, LVNI_CUT = 0x0004,
               LVNI_DROPHILITED = 0x0008, LVNI_ABOVE = 0x0100, LVNI_BELOW = 0x0200, LVNI_TOLEFT = 0x0400,
               LVNI_TORIGHT = 0x0800;
// Which part of an item a rectangle describes. ListView_GetItemRect passes this code in the
// rectangle's left field.
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3;
// LVHT_ONITEM (0x000E) is the union of the icon, label and state icon bits (2 | 4 | 8), so a test
// against it matches a hit on any part of an item.
constexpr UINT LVHT_NOWHERE = 0x0001, LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004,
               LVHT_ONITEMSTATEICON = 0x0008, LVHT_ONITEM = 0x000E, LVHT_ABOVE = 0x0008, LVHT_BELOW = 0x0010,
               LVHT_TORIGHT = 0x0020, LVHT_TOLEFT = 0x0040;

// ListView_HitTest passes the whole structure by pointer, so one block carries the point in and
// the result fields back.
struct LVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
};
using LPLVHITTESTINFO = LVHITTESTINFO*;

// Bit flags that combine; for example LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP.
constexpr UINT LVFI_PARAM = 0x0001, LVFI_STRING = 0x0002, LVFI_PARTIAL = 0x0008, LVFI_WRAP = 0x0020,
               LVFI_NEARESTXY = 0x0040;
struct LVFINDINFOW {
    UINT flags;
    LPCWSTR psz;
    LPARAM lParam;
    POINT pt;
    UINT vkDirection;
};
using LVFINDINFO = LVFINDINFOW;

// Image list slots, sent as the wParam of LVM_SETIMAGELIST by ListView_SetImageList.
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
// These values share bits: LVA_SNAPTOGRID (5) contains LVA_ALIGNLEFT (1), so a bit test for
// ALIGNLEFT also matches SNAPTOGRID.
constexpr int LVA_DEFAULT = 0x0000, LVA_ALIGNLEFT = 0x0001, LVA_ALIGNTOP = 0x0002, LVA_SNAPTOGRID = 0x0005;

// LVM_SORTITEMS: negative, zero or positive as item 1 goes before, with or after item 2.
using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

// ---- Notifications -------------------------------------------------------------------------------------
constexpr UINT LVN_FIRST = UINT(-100);
// Codes count downward from UINT(-100), so LVN_ITEMCHANGED is UINT(-101) and LVN_ENDLABELEDITW is
// UINT(-176). They are unsigned wrap-around values.
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1, LVN_INSERTITEM = LVN_FIRST - 2,
               LVN_DELETEITEM = LVN_FIRST - 3, LVN_DELETEALLITEMS = LVN_FIRST - 4, LVN_COLUMNCLICK = LVN_FIRST - 8,
               LVN_BEGINDRAG = LVN_FIRST - 9, LVN_ODCACHEHINT = LVN_FIRST - 13, LVN_ITEMACTIVATE = LVN_FIRST - 14,
               LVN_HOTTRACK = LVN_FIRST - 21, LVN_KEYDOWN = LVN_FIRST - 55, LVN_BEGINLABELEDITW = LVN_FIRST - 75,
               LVN_ENDLABELEDITW = LVN_FIRST - 76, LVN_GETDISPINFOW = LVN_FIRST - 77, LVN_SETDISPINFOW = LVN_FIRST - 78;
constexpr UINT LVN_BEGINLABELEDIT = LVN_BEGINLABELEDITW, LVN_ENDLABELEDIT = LVN_ENDLABELEDITW,
               LVN_GETDISPINFO = LVN_GETDISPINFOW, LVN_SETDISPINFO = LVN_SETDISPINFOW;

// For LVN_BEGINDRAG the input code sets ptAction to the point where the pen went down, not where
// the drag threshold was crossed. For LVN_COLUMNCLICK it sends iItem -1 with the column in
// iSubItem.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;  // LVIF_ bits
    POINT ptAction;
    LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
using NM_LISTVIEW = NMLISTVIEW;

// NM_CLICK, NM_DBLCLK and LVN_ITEMACTIVATE from a list view.
struct NMITEMACTIVATE {
    NMHDR hdr;
    // -1 when the tap hit no item, and for the NM_CLICK that follows a check box toggle.
    int iItem;
    int iSubItem;
    // ListView::Activate fills uNewState and lParam from the item but leaves uOldState and
    // uChanged at zero.
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    // The pen point, or for Enter the last pen position, since a key has no point of its own.
    POINT ptAction;
    LPARAM lParam;
    // ListView::Activate sets 0x0004 while Shift is held and 0x0002 while Control is held. These
    // are read at the time of sending, not the time of the tap.
    UINT uKeyFlags;
};
using LPNMITEMACTIVATE = NMITEMACTIVATE*;

struct NMLVDISPINFOW {
    NMHDR hdr;
    // Item fields addressed by iItem and iSubItem, with mask naming what the parent should fill in
    // or take.
    LVITEMW item;
};
using NMLVDISPINFO = NMLVDISPINFOW;
using LV_DISPINFO = NMLVDISPINFOW;
using LPNMLVDISPINFOW = NMLVDISPINFOW*;

struct NMLVKEYDOWN {
    NMHDR hdr;
    // ListView::Key fills only this field; flags stays zero.
    WORD wVKey;
    UINT flags;
};
using LPNMLVKEYDOWN = NMLVKEYDOWN*;

// LVN_ODCACHEHINT for LVS_OWNERDATA lists: the rows about to be drawn.
struct NMLVCACHEHINT {
    NMHDR hdr;
    // The range from iFrom to iTo is the span of rows named in the hint.
    int iFrom;
    int iTo;
};

// Owner-drawn rows arrive as WM_DRAWITEM / WM_MEASUREITEM of this type.
constexpr UINT ODT_LISTVIEW = 102;

// ---- Helpers with the usual names -------------------------------------------------------------------------
inline int ListView_GetItemCount(HWND h) { return int(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0)); }
// The LVITEMW is passed by address and must stay valid for the duration of the synchronous send.
inline int ListView_InsertItem(HWND h, const LVITEMW* item) {
    return int(SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_SetItem(HWND h, const LVITEMW* item) {
    return BOOL(SendMessageW(h, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
inline BOOL ListView_GetItem(HWND h, LVITEMW* item) {
    return BOOL(SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
}
// The index travels in wParam, so a negative index arrives as a large WPARAM.
inline BOOL ListView_DeleteItem(HWND h, int i) { return BOOL(SendMessageW(h, LVM_DELETEITEM, WPARAM(i), 0)); }
inline BOOL ListView_DeleteAllItems(HWND h) { return BOOL(SendMessageW(h, LVM_DELETEALLITEMS, 0, 0)); }
inline int ListView_InsertColumn(HWND h, int i, const LVCOLUMNW* col) {
    return int(SendMessageW(h, LVM_INSERTCOLUMNW, WPARAM(i), reinterpret_cast<LPARAM>(col)));
}
inline int ListView_GetNextItem(HWND h, int start, UINT flags) {
    return int(SendMessageW(h, LVM_GETNEXTITEM, WPARAM(start), LPARAM(flags)));
}
inline BOOL ListView_SetItemState(HWND h, int i, UINT state, UINT mask) {
    // Zero-initialised so that only state and stateMask carry meaning. For example, state
    // LVIS_SELECTED with mask LVIS_SELECTED | LVIS_FOCUSED selects the item and clears its focus.
    LVITEMW item{};
    item.state = state;
    item.stateMask = mask;
    return BOOL(SendMessageW(h, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&item)));
}
inline UINT ListView_GetItemState(HWND h, int i, UINT mask) {
    return UINT(SendMessageW(h, LVM_GETITEMSTATE, WPARAM(i), LPARAM(mask)));
}
inline void ListView_SetCheckState(HWND h, int i, BOOL check) {
    // Checked writes state image 2 (0x2000) and unchecked writes 1 (0x1000). The mask confines the
    // change to bits 12 to 15, so selection and focus stay as they were.
    ListView_SetItemState(h, i, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}
inline BOOL ListView_GetCheckState(HWND h, int i) {
    // Shifts the state image index down from bits 12 to 15. Only index 2 counts as checked, so an
    // item with no state image (0) reads as unchecked, the same as 1.
    return BOOL((ListView_GetItemState(h, i, LVIS_STATEIMAGEMASK) >> 12) == 2);
}
inline void ListView_SetItemText(HWND h, int i, int sub, LPCWSTR text) {
    LVITEMW item{};
    item.iSubItem = sub;
    // The cast only fits the text into LVITEMW's non-const field.
    item.pszText = const_cast<LPWSTR>(text);
    SendMessageW(h, LVM_SETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item));
}
inline int ListView_GetItemText(HWND h, int i, int sub, LPWSTR buf, int cch) {
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = buf;
    // Zero would leave no room at all in buf.
    item.cchTextMax = cch;
    return int(SendMessageW(h, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&item)));
}
inline BOOL ListView_GetItemRect(HWND h, int i, RECT* r, int code) {
    // The rectangle carries the LVIR_ code in and the result out. With a null r, no code is
    // passed.
    if (r) r->left = code;
    return BOOL(SendMessageW(h, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(r)));
}
inline int ListView_HitTest(HWND h, LVHITTESTINFO* info) {
    return int(SendMessageW(h, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}
inline BOOL ListView_EnsureVisible(HWND h, int i, BOOL partialOk) {
    return BOOL(SendMessageW(h, LVM_ENSUREVISIBLE, WPARAM(i), LPARAM(partialOk)));
}
inline BOOL ListView_Scroll(HWND h, int dx, int dy) {
    // dx goes in wParam and dy in lParam. The input code's Scroll rounds to whole rows in report
    // view: for example dy 25 with rows 16 high moves (25 + 15) / 16 = 2 rows, and dy -1 moves one
    // row up. In list view dx rounds to whole list columns the same way. Other views move dy
    // pixels and ignore dx.
    return BOOL(SendMessageW(h, LVM_SCROLL, WPARAM(dx), LPARAM(dy)));
}
inline int ListView_GetTopIndex(HWND h) { return int(SendMessageW(h, LVM_GETTOPINDEX, 0, 0)); }
inline int ListView_GetCountPerPage(HWND h) { return int(SendMessageW(h, LVM_GETCOUNTPERPAGE, 0, 0)); }
inline UINT ListView_GetSelectedCount(HWND h) { return UINT(SendMessageW(h, LVM_GETSELECTEDCOUNT, 0, 0)); }
inline DWORD ListView_SetExtendedListViewStyle(HWND h, DWORD style) {
    // The style goes in lParam with wParam zero.
    return DWORD(SendMessageW(h, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(style)));
}
inline DWORD ListView_GetExtendedListViewStyle(HWND h) {
    return DWORD(SendMessageW(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}
inline HIMAGELIST ListView_SetImageList(HWND h, HIMAGELIST list, int which) {
    // clang-format off
    return reinterpret_cast<HIMAGELIST>(SendMessageW(h, LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list)));
    // clang-format on
}
// clang-format off
inline HWND ListView_EditLabel(HWND h, int i) { return reinterpret_cast<HWND>(SendMessageW(h, LVM_EDITLABELW, WPARAM(i), 0)); }
inline HWND ListView_GetEditControl(HWND h) { return reinterpret_cast<HWND>(SendMessageW(h, LVM_GETEDITCONTROL, 0, 0)); }
// clang-format on
inline BOOL ListView_SetColumnWidth(HWND h, int col, int cx) {
    // WORD(cx) keeps only the low 16 bits of the width, with a zero high word; widths above 65535
    // are cut.
    return BOOL(SendMessageW(h, LVM_SETCOLUMNWIDTH, WPARAM(col), MAKELPARAM(WORD(cx), 0)));
}
inline int ListView_GetColumnWidth(HWND h, int col) { return int(SendMessageW(h, LVM_GETCOLUMNWIDTH, WPARAM(col), 0)); }
inline BOOL ListView_SetItemCount(HWND h, int n) { return BOOL(SendMessageW(h, LVM_SETITEMCOUNT, WPARAM(n), 0)); }
inline BOOL ListView_SortItems(HWND h, PFNLVCOMPARE compare, LPARAM data) {
    // The order of arguments is swapped relative to this helper: data goes in wParam, and the
    // comparison function in lParam. The function receives data as its third argument, lParamSort.
    return BOOL(SendMessageW(h, LVM_SORTITEMS, WPARAM(data), reinterpret_cast<LPARAM>(compare)));
}
inline int ListView_FindItem(HWND h, int start, const LVFINDINFOW* find) {
    // start travels in wParam, and the LVFINDINFOW is read through the pointer during the send.
    return int(SendMessageW(h, LVM_FINDITEMW, WPARAM(start), reinterpret_cast<LPARAM>(find)));
}
