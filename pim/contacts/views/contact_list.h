// CAgenListCtrl: the contact list, owner-drawn rows of two texts under the
// frame's bars. Its pen gestures are its own (the base list never sees
// them): a tap opens the row's card on pen-up, dragging selects a run of
// rows (scrolling at the edges), holding the pen 500 ms and 200 ms more
// opens the hold menu for the selected rows. The frame's key handling moves
// the selection through WM_USER+12 / +13 and opens the card with WM_USER+14.
// What the rows show and what their commands do is the frame's, handed to
// the list at creation (ContactListHost).
#pragma once
#include <functional>
#include <vector>

#include "pim/contacts/record/contact_fields.h"
#include "pim/contacts/store/contact_store.h"
#include "platform/classlib/controls.h"

namespace addrix {

constexpr UINT WM_LIST_PREVIOUS = WM_USER + 12;
constexpr UINT WM_LIST_NEXT = WM_USER + 13;
constexpr UINT WM_LIST_OPEN = WM_USER + 14;

constexpr int kRowHeight = 17;
constexpr UINT kHoldMs = 500;
constexpr UINT kHoldMenuMs = 200;

// `text` as it fits `width` pixels in the context's font: unchanged when it
// fits (or is empty); else its first n characters and "...", n the largest
// whose width with the dots is at most width + margin, 1 at least.
CString FitText(HDC dc, const CString& text, int width, int margin = 0);

// What the list shows and asks of its frame, handed to it at creation: the
// frame's rows, which the list's texts are read from; the frame's contact,
// whose telephone numbers the dial menu offers; and the frame's part of a
// tap and of the hold menu's commands.
struct ContactListHost {
    const std::vector<CContactRow>* rows = nullptr;
    const ContactFields* contact = nullptr;
    std::function<void()> openCard;  // the card of the row last opened
    std::function<void()> copySelected;
    std::function<void()> deleteSelected;
    std::function<void()> sendInfrared;
    std::function<void()> exportSelected;
    // The numbers of a row's contact loaded into `contact`; false when the
    // row has none or the store could not load them.
    std::function<bool(int row)> loadPhoneNumbers;
};

class CAgenListCtrl : public CListCtrl {
    DECLARE_DYNCREATE(CAgenListCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, ContactListHost host);

    int m_layout = 0;
    CPoint m_tapPoint;
    int m_dragged = 0;
    int m_rowLastOpened = -1;
    UINT_PTR m_holdTimer = 0;
    COLORREF m_itemBackground = RGB(255, 255, 255);
    // The row where the pen went down and the row under it; -1 between gestures.
    int m_anchor = -1;
    int m_current = -1;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    void DrawItem(LPDRAWITEMSTRUCT dis);
    void MeasureItem(LPMEASUREITEMSTRUCT mis);

    // Rows selected, in list order.
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);

protected:
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnTimer(UINT_PTR id);
    void OnGetDispInfo(NMHDR* hdr, LRESULT* result);
    LRESULT OnPrevious(WPARAM, LPARAM);
    LRESULT OnNext(WPARAM, LPARAM);
    LRESULT OnOpen(WPARAM, LPARAM);
    void OnCreateCopy();
    void OnDeleteContacts();
    void OnSendInfrared();
    void OnExportSelected();
    void OnDialMenu();
    void OnDial(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    int RowAt(CPoint point) const;
    void Select(int row, bool on);
    void DeselectAll();
    void EndGesture();
    void MoveSelection(int row);

    ContactListHost m_host;
};

}  // namespace addrix
