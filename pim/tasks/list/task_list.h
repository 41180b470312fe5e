// CMyEntry: the main screen's task list. An owner-drawn report list with one
// row per visible task: a check cell, a priority cell and the subject, with a
// second line of start and due dates when the options ask for it. Taps go to
// the frame as its messages (open the task, toggle completion); a long press
// offers Delete and Copy for the selected rows.
#pragma once
#include <functional>
#include <vector>

#include "pim/tasks/store/task_cache.h"
#include "platform/classlib/controls.h"

namespace agendo {

// Messages the list sends its frame.
constexpr UINT kMsgQuickCreate = WM_USER + 1;     // importance / subject text
constexpr UINT kMsgHeaderChoice = WM_USER + 3;    // code / category name or direction
constexpr UINT kMsgDeleteRows = WM_USER + 5;      // const int* rows / count
constexpr UINT kMsgOpenCard = WM_USER + 6;        // row
constexpr UINT kMsgOpenEditor = WM_USER + 7;      // 1: on the notes page
constexpr UINT kMsgToggleComplete = WM_USER + 8;  // row
constexpr UINT kMsgPickCategories = WM_USER + 16;
constexpr UINT kMsgCopyRows = WM_USER + 18;  // const int* rows / count
constexpr UINT kMsgRecurrenceDone = WM_USER + 20;
constexpr UINT kMsgReload = WM_USER + 101;  // the one message other processes may send

constexpr int kRowHeight = 21;
constexpr int kRowHeightWithDates = 38;
constexpr UINT kLongPressMs = 500;
constexpr UINT kMenuDelayMs = 200;

// What the list works on and asks of its frame, handed to it at creation:
// the frame's visible list, which the list filters and sorts, and the
// frame's part of a filter.
struct TaskListHost {
    VisibleList* visible = nullptr;
    std::function<void()> rebuildVisible;        // every cached task back in the visible list
    std::function<void(int direction)> refresh;  // sorted in `direction`, the rows filled again
};

class CMyEntry : public CListCtrl {
public:
    CMyEntry();
    ~CMyEntry() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, TaskListHost host);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    DWORD m_options = 6;
    int m_sortCode = 65540;

    void SetOptions(DWORD options);
    // Rebuilds the frame's visible list from its cache and filters it.
    void ApplyFilter(int code, LPCWSTR category);
    // Reorders the frame's visible list (the rows follow at the next fill).
    void SortItems(int code, int direction);
    // The selected rows in ascending order.
    std::vector<int> SelectedRows() const;
    // The font rows are drawn (and subjects measured) with.
    HFONT RowFont() const { return m_rowFont; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS);
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS);
    int OnCreate(LPCREATESTRUCTW lpcs);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDelete();
    void OnCopy();
    void OnIgnoredNotify(NMHDR*, LRESULT* result) { *result = 0; }
    DECLARE_MESSAGE_MAP()

private:
    int RowAt(CPoint point) const;
    bool InIconArea(int row, CPoint point) const;
    bool IsSelected(int row) const;
    void Select(int row, bool on);
    void DeselectAll();
    void SelectRun(int from, int to, bool dropOthers);
    void SendRows(UINT message);
    void MakeRowFont();

    TaskListHost m_host;
    int m_pressedRow = -1;
    CPoint m_pressedPoint;
    CPoint m_menuPoint;
    bool m_pressedOnSelected = false;
    bool m_dragging = false;
    HWND m_previousCapture = nullptr;
    HDC m_checkSurface = nullptr;
    HBITMAP m_checkBitmap = nullptr;
    HGDIOBJ m_checkOld = nullptr;
    HDC m_prioritySurface = nullptr;
    HBITMAP m_priorityBitmap = nullptr;
    HGDIOBJ m_priorityOld = nullptr;
    HICON m_highIcon = nullptr;
    HICON m_lowIcon = nullptr;
    HFONT m_rowFont = nullptr;
    COLORREF m_background = RGB(255, 255, 255);
    COLORREF m_lineColour = 0;
};

}  // namespace agendo
