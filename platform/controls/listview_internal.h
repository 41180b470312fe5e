// The list view's window object, shared by the files that each do one job
// for it. Each file calls only those below it here:
//   listview_window.cpp  the window procedure: every message handed to its answer
//   listview_input.cpp   the pen, the keys, the scroll bars and the program's scrolling
//   listview_items.cpp   changes to items, columns and states (asked of the
//                        parent, made, redrawn, told), and label editing
//   listview_paint.cpp   painting (beside the items: neither calls the other)
//   listview_layout.cpp  where items stand in the four views, hit testing,
//                        the scroll position and the bars, what is redrawn
//   listview_store.h     the stored items and columns, and what the parent keeps
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/control.h"
#include "platform/controls/listview.h"
#include "platform/controls/listview_store.h"

namespace controls::listview {

constexpr int kStateWidth = 16;             // the check box column
constexpr int kBox = 13;                    // a check box
constexpr int kLabelPad = 2;                // around a label's text
constexpr UINT_PTR kEditTimer = 1;          // a second tap on a focused label starts editing after this
constexpr UINT_PTR kTypeTimer = 2;          // typed letters search together until this
constexpr COLORREF kNone = 0xFFFFFFFFu;     // CLR_NONE
constexpr COLORREF kDefault = 0xFF000000u;  // CLR_DEFAULT
constexpr int kStateRect = -1;              // ItemRect's code for the check box column

enum class View { Icon, Report, SmallIcon, List };

class ListView : public ControlBase {
public:
    ListView(HWND hwnd, const CREATESTRUCTW& cs);
    ~ListView() override;
    LRESULT Handle(UINT msg, WPARAM w, LPARAM l);  // listview_window.cpp

private:
    // ---- Styles and small facts -------------------------------------------------------------
    DWORD Style() const { return DWORD(GetWindowLongW(hwnd_, GWL_STYLE)); }
    View Mode() const {
        switch (Style() & LVS_TYPEMASK) {
            case LVS_REPORT: return View::Report;
            case LVS_SMALLICON: return View::SmallIcon;
            case LVS_LIST: return View::List;
            default: return View::Icon;
        }
    }
    bool Single() const { return Style() & LVS_SINGLESEL; }
    bool Checkboxes() const { return exStyle_ & LVS_EX_CHECKBOXES; }
    bool FullRow() const { return Mode() == View::Report && (exStyle_ & LVS_EX_FULLROWSELECT); }
    bool OwnerDraw() const { return Mode() == View::Report && (Style() & LVS_OWNERDRAWFIXED); }
    bool Sorted() const { return Style() & (LVS_SORTASCENDING | LVS_SORTDESCENDING); }
    HFONT Font() const { return font_ ? font_ : DefaultFont(); }
    HWND Parent() const { return GetParent(hwnd_); }
    RECT Client() const {
        RECT c;
        GetClientRect(hwnd_, &c);
        return c;
    }

    // ---- The window: listview_window.cpp -------------------------------------------------------------
    LRESULT Message(UINT msg, WPARAM w, LPARAM l);

    // ---- Layout: listview_layout.cpp ----------------------------------------------------------
    void Redraw();
    void RedrawItem(int i);
    LRESULT RedrawItems(int first, int last);
    int FontHeightPx() const;
    int HeaderHeight() const;
    int SmallIconWidth() const;
    int StateWidth() const;
    int RowHeight();
    int TotalWidth() const;
    int RowsPerPage();
    int TextWidth(const std::u16string& s) const;
    int ListCellWidth();
    SIZE IconCell() const;
    int PerRow(int cellWidth) const;
    int ListRows();
    RECT Cell(int i);
    RECT GridCell(int i, SIZE cell);
    POINT Offset();
    SIZE Content();
    SIZE IconContent();
    RECT ItemRect(int i, int code);
    RECT IconViewRect(int i, const RECT& cell, int code);
    RECT ColumnRect(int c, int top, int bottom) const;
    int ColumnAt(POINT pt) const;
    std::pair<int, int> VisibleRange();
    UINT HitTest(POINT pt, int* item, int* sub);
    UINT ReportHitTest(POINT pt, int* item, int* sub);
    int Neighbour(int i, int vk);
    void ClampScroll();
    void UpdateScrollBars();
    void SetScrollBars();
    void ScrollChanged();
    bool EnsureVisible(int i, bool partialOk);
    // The messages layout answers.
    void Resized();
    void SetFont(HFONT font, bool redraw);
    void SetRedraw(bool on);
    HIMAGELIST ImageList(WPARAM which) const;
    HIMAGELIST SetImageList(WPARAM which, HIMAGELIST list);
    LRESULT GetItemRect(int i, RECT* r);
    LRESULT GetSubItemRect(int i, RECT* r);
    LRESULT HitTestMessage(LVHITTESTINFO* info, bool subItems);
    LRESULT NextItem(int start, UINT flags);
    LRESULT Arrange();
    LRESULT ColumnWidth(WPARAM i);
    LRESULT GetViewRect(RECT* r);
    LRESULT GetOrigin(POINT* p);
    LRESULT TopIndex();
    LRESULT CountPerPage();
    LRESULT StringWidth(LPCWSTR s) const;
    LRESULT ItemSpacing(bool small);
    LRESULT SetIconSpacing(LPARAM spacing);
    LRESULT SetItemPosition(int i, POINT at);
    LRESULT GetItemPosition(int i, POINT* p);
    LRESULT ApproximateViewRect(int count);

    // ---- Items, columns and states: listview_items.cpp ------------------------------------------
    NMLISTVIEW Note(int i, UINT newState, UINT oldState, UINT changed);
    bool ChangeState(int i, UINT state, UINT mask);
    bool MakeRoomForState(int i, UINT old, UINT next);
    void DeselectAllBut(int keep);
    void SelectOnly(int i);
    void SelectRange(int from, int to);
    void ToggleCheck(int i);
    LRESULT SetItemCount(int count);
    LRESULT InsertItem(const LVITEMW* in);
    void InvalidateFrom(int at);
    LRESULT DeleteItem(int i);
    LRESULT DeleteAll();
    LRESULT GetItem(LVITEMW* out);
    LRESULT GetItemText(int i, LVITEMW* item);
    LRESULT SetItem(const LVITEMW* in);
    void StoreItem(const LVITEMW* in);
    LRESULT SetItemText(int i, const LVITEMW* item);
    LRESULT SetItemState(int i, const LVITEMW* item);
    LRESULT SortItems(PFNLVCOMPARE compare, LPARAM data);
    LRESULT FindItem(int start, const LVFINDINFOW* find);
    LRESULT SetExtendedStyle(DWORD mask, DWORD style);
    LRESULT InsertColumn(int at, const LVCOLUMNW* in);
    LRESULT SetColumn(int i, const LVCOLUMNW* in);
    LRESULT GetColumn(int i, LVCOLUMNW* out) const;
    LRESULT DeleteColumn(WPARAM i);
    LRESULT SetColumnWidth(int i, int cx);
    int AutoColumnWidth(int i, bool useHeader);
    static LRESULT CALLBACK EditProc(HWND edit, UINT msg, WPARAM w, LPARAM l);
    HWND EditLabel(int i);
    HWND EditLabelMessage(int i);
    void EndEdit(bool commit);

    // ---- Painting: listview_paint.cpp -----------------------------------------------------------
    LRESULT EraseBackground(HDC dc);
    void Paint(HDC dc, const RECT& dirty);
    void PaintHeader(HDC dc, int header);
    void PaintOwnerRow(HDC dc, int i);
    void PaintItem(HDC dc, int i);
    void PaintStateImage(HDC dc, const RECT& box, UINT state);
    void PaintPicture(HDC dc, const RECT& icon, int i, bool selected);
    void PaintLabel(HDC dc, int i, const RECT& label, COLORREF fore, bool hot);
    void PaintSubItems(HDC dc, int i, const RECT& bounds, COLORREF fore, bool selected);
    void PaintGrid(HDC dc, int first, int last);
    LRESULT SetColour(COLORREF& which, COLORREF colour);
    LRESULT SetHotItem(int i);

    // ---- Input: listview_input.cpp --------------------------------------------------------------
    void FocusChanged(bool focused);
    void PenDown(POINT pt, WPARAM keys, bool dbl);
    bool PenDownOnHeader(POINT pt);
    void SelectByPen(int i, WPARAM keys);
    void PenMove(POINT pt);
    void PenUp(POINT pt);
    void ColumnPenUp(POINT pt);
    void Activate(UINT code, int i, int sub, POINT pt);
    void CaptureChanged(HWND taker);
    void TimerFired(UINT_PTR timer);
    void Key(int vk);
    void MoveByKey(int vk, bool ctrl, bool shift);
    void SpaceKey(bool ctrl);
    void TypeAhead(char16_t ch);
    void ScrollBarMoved(bool vertical, WORD code, WORD thumb);
    LRESULT Scroll(int dx, int dy);

    HWND hwnd_;
    Items items_;
    std::vector<Column> columns_;
    HIMAGELIST images_[3] = {nullptr, nullptr, nullptr};
    HFONT font_ = nullptr;
    DWORD exStyle_ = 0;
    COLORREF bk_, text_, textBk_ = kDefault;
    bool redraw_ = true;
    bool barsStale_ = false;  // rows were inserted since the bars were last set
    bool focused_ = false;
    bool measured_ = false;
    int ownerRow_ = 17;
    bool inScrollUpdate_ = false;
    int top_ = 0, scrollX_ = 0, scrollY_ = 0, firstColumn_ = 0;
    int listColumnWidth_ = 0;
    SIZE iconSpacing_{0, 0};
    int focus_ = -1, mark_ = -1, hot_ = -1;
    int selected_ = 0;
    int pressed_ = -1;  // the item the pen went down on; -2: the press is used up
    int pressedColumn_ = -1;
    POINT downPoint_{}, lastPen_{};
    bool dragSent_ = false;
    bool editCandidate_ = false;
    int editPending_ = -1;
    HWND edit_ = nullptr;
    int editItem_ = -1;
    WNDPROC editBase_ = nullptr;
    std::u16string typed_;
};

}  // namespace controls::listview
