// The thumbnail preview: the frame's image list (handed in) a page at a time, one
// picture per page or nine in a 3 x 3 grid, decoded at every paint and put
// on the screen in one piece. A tap on a picture picks it (the dialog ends
// with OK); the close button ends it with Cancel.
//
// The page is the client area below the dialog's command bar; the grid's
// cells keep fixed places in it.
#pragma once
#include <array>
#include <vector>

#include "gallery/pictures/image_list.h"

#include "platform/classlib/bars.h"
#include "platform/classlib/dialog.h"

class CPreviewDlg : public CDialog {
public:
    static constexpr int kPerPage = 9;

    explicit CPreviewDlg(const std::vector<ImageEntry>& images);

    CCeCommandBar m_commandBar;
    std::array<CRect, kPerPage> m_cells;  // in page coordinates
    int m_page = 0;
    int m_pageCount = 0;
    const std::vector<ImageEntry>& m_images;  // the frame's list
    CString m_pickedPath;
    int m_pickedPosition = -1;
    int m_mode = 0;  // 0: one picture per page; 1: nine

    BOOL OnInitDialog() override;
    void SetMode(int mode);
    // The page's place in the client area, and a cell's.
    CRect PageRect() const;
    CRect CellRect(int k) const;
    // The list position shown at cell k of the current page, or -1.
    int PositionAt(int k) const;

    void OnPaint();
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnKillFocus(CWnd* pNewWnd);
    void OnPrevPage();
    void OnUpdatePrevPage(CCmdUI* pCmdUI);
    void OnNextPage();
    void OnUpdateNextPage(CCmdUI* pCmdUI);
    void OnOnePerPage();
    void OnUpdateOnePerPage(CCmdUI* pCmdUI);
    void OnNinePerPage();
    void OnUpdateNinePerPage(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    int ImageCount() const;
    void Pick(int position);
    void PaintPage(CDC& dc);
    void Refresh();
};
