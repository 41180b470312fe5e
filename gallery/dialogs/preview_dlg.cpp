/*
 * Shows the image list a page at a time, either one picture filling the page or nine in a 3 x 3
 * grid, and ends the dialog with OK when a shown picture is tapped. SetMode sets the page count,
 * and PositionAt maps a cell of the current page to a list position. Painting and tapping both go
 * through PositionAt and CellRect, so they agree on what each cell holds. Every paint decodes the
 * shown pictures again, each sized to its cell, into an off-screen context that is copied to the
 * screen at the end. After OK the caller reads m_pickedPath and m_pickedPosition.
 */
#include "gallery/dialogs/preview_dlg.h"

#include "gallery/window/command_bar.h"
#include "gallery/pictures/offscreen_dc.h"
#include "gallery/pictures/picture.h"
#include "gallery/res/ids.h"
#include "platform/classlib/app.h"
#include "gallery/pictures/texts.h"

BEGIN_MESSAGE_MAP(CPreviewDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_KILLFOCUS()
    ON_COMMAND(ID_PREVIEW_PREV_PAGE, OnPrevPage)
    ON_UPDATE_COMMAND_UI(ID_PREVIEW_PREV_PAGE, OnUpdatePrevPage)
    ON_COMMAND(ID_PREVIEW_NEXT_PAGE, OnNextPage)
    ON_UPDATE_COMMAND_UI(ID_PREVIEW_NEXT_PAGE, OnUpdateNextPage)
    ON_COMMAND(ID_PREVIEW_ONE, OnOnePerPage)
    ON_UPDATE_COMMAND_UI(ID_PREVIEW_ONE, OnUpdateOnePerPage)
    ON_COMMAND(ID_PREVIEW_NINE, OnNinePerPage)
    ON_UPDATE_COMMAND_UI(ID_PREVIEW_NINE, OnUpdateNinePerPage)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kFrameColour = RGB(0, 0, 255);
constexpr COLORREF kRefusalColour = RGB(0, 0, 0);
// A label strip 20 high sits under each cell and reaches 10 past each side of it, so a name can
// take 80 pixels under a 60-wide cell.
constexpr int kLabelHeight = 20;
constexpr int kLabelOverhang = 10;

// Where a picture of `w` x `h` goes, fitted and centred in `cell`. An empty
// picture takes no room (its scale would divide by zero).
CRect Fitted(const CRect& cell, int w, int h) {
    if (w <= 0 || h <= 0) return CRect(cell.left, cell.top, cell.left, cell.top);
    const float sx = float(cell.Width()) / float(w);
    const float sy = float(cell.Height()) / float(h);
    // The smaller scale makes both sides fit: for a 120 x 80 picture in a 60 x 70 cell, sx 0.5 and
    // sy 0.875 give s 0.5, a 60 x 40 place starting 15 below the cell's top.
    const float s = sx < sy ? sx : sy;
    const int fw = int(float(w) * s), fh = int(float(h) * s);
    const int x = cell.left + int(double(cell.Width() - fw) * 0.5);
    const int y = cell.top + int(double(cell.Height() - fh) * 0.5);
    return CRect(x, y, x + fw, y + fh);
}

}  // namespace

// m_images is held by reference, so the frame's list must outlive the dialog. Cell k sits at
// column k % 3 and row k / 3 with a pitch of 75 across and 87 down; cell 4 is (90, 94, 150, 164).
CPreviewDlg::CPreviewDlg(const std::vector<ImageEntry>& images) : CDialog(IDD_PREVIEW, nullptr), m_images(images) {
    for (int k = 0; k < kPerPage; ++k) {
        const int x = 15 + 75 * (k % 3), y = 7 + 87 * (k / 3);
        m_cells[size_t(k)] = CRect(x, y, x + 60, y + 70);
    }
}

int CPreviewDlg::ImageCount() const { return int(m_images.size()); }

BOOL CPreviewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(OviraText(IDS_PREVIEW_TITLE));
    if (m_commandBar.Create(this, ID_VIEW_TOOLBAR)) {
        AddToolbarButtons(m_commandBar, IDR_PREVIEW_BAR);
        m_commandBar.AddAdornments();
    }
    // SetMode runs only once the window exists, since it ends in Refresh's Invalidate.
    SetMode(0);
    return TRUE;
}

void CPreviewDlg::SetMode(int mode) {
    m_mode = mode;
    const int count = ImageCount();
    // Mode 1 rounds up: 20 pictures make (20 + 8) / 9 = 3 pages, the last holding two. m_page is
    // left as it is; both mode commands reset it afterwards.
    m_pageCount = mode == 0 ? count : (count + kPerPage - 1) / kPerPage;
    Refresh();
}

// The bar's buttons follow the handlers' states after every change.
void CPreviewDlg::Refresh() {
    if (m_commandBar.m_hWnd) m_commandBar.UpdateButtons(this);
    Invalidate(TRUE);
}

CRect CPreviewDlg::PageRect() const {
    CRect client;
    GetClientRect(&client);
    // Without a command bar (its Create failed) the page starts at the client area's top.
    if (m_commandBar.m_hWnd) client.top += m_commandBar.CalcHeight();
    return client;
}

CRect CPreviewDlg::CellRect(int k) const {
    CRect cell = m_cells[size_t(k)];
    // Cells are kept in page coordinates, so each is moved down by the page's top to get client
    // coordinates.
    cell.OffsetRect(0, PageRect().top);
    return cell;
}

int CPreviewDlg::PositionAt(int k) const {
    // In mode 0 only cell 0 holds a picture, the one at m_page. In mode 1 page 2's cells hold
    // positions 18 to 26, and any of them past the list's end give -1.
    const int position = m_mode == 0 ? (k == 0 ? m_page : -1) : m_page * kPerPage + k;
    return position >= 0 && position < ImageCount() ? position : -1;
}

void CPreviewDlg::OnPaint() {
    CPaintDC dc(this);
    const CRect page = PageRect();
    dc.FillSolidRect(&page, kWhite);
    CRect loading = page;
    // The loading text goes straight to the screen and stays visible while the pictures decode;
    // the off-screen copy then covers it in one piece.
    dc.DrawText(OviraText(IDS_LOADING), &loading, DT_CENTER | DT_VCENTER);
    COffscreenDC off(&dc);
    off.FillSolidRect(&page, kWhite);
    PaintPage(off);
    off.Close();
}

void CPreviewDlg::PaintPage(CDC& dc) {
    CRect single = PageRect();
    single.bottom -= kLabelHeight;
    dc.SetBkMode(TRANSPARENT);
    // Cells fill in order, so the first cell past the list's end ends the page.
    for (int k = 0; k < (m_mode == 1 ? kPerPage : 1); ++k) {
        const int position = PositionAt(k);
        if (position < 0) break;
        const ImageEntry& entry = m_images[size_t(position)];
        // In mode 0 the picture gets the whole page less the label strip at its bottom.
        const CRect cell = m_mode == 1 ? CellRect(k) : single;
        // The label drops the name's last four characters ("photo" from "photo.jpg"); a name of
        // four or fewer characters gives an empty label.
        const int keep = entry.name.GetLength() - 4;
        const CString label = keep > 0 ? entry.name.Left(keep) : CString();
        {
            // Decoded no larger than its cell: a page of large photos is
            // read at the size shown, not made whole nine times a paint.
            CRotatingPicture picture;
            picture.LoadFromFile(&dc, entry.Path(), cell.Size());
            const CRect place = Fitted(cell, picture.GetWidth(), picture.GetHeight());
            // The base class's stretched draw is called by name, so the picture is scaled into its
            // fitted place.
            picture.CPicture::Draw(&dc, place.left, place.top, place.Width(), place.Height());
            // A cell is too small to say more than that a picture is too
            // large; the view says why any other is not shown.
            if (picture.IsTooLarge()) picture.DrawRefusal(&dc, cell, kRefusalColour);
        }
        dc.Draw3dRect(&cell, kFrameColour, kFrameColour);
        CRect labelRect(cell.left - kLabelOverhang, cell.bottom, cell.right + kLabelOverhang,
                        cell.bottom + kLabelHeight);
        dc.FillSolidRect(&labelRect, kWhite);
        dc.DrawText(label, &labelRect, DT_CENTER);
    }
}

void CPreviewDlg::Pick(int position) {
    m_pickedPosition = position;
    // position is a valid index here: both callers pass only a non-negative result of PositionAt.
    m_pickedPath = m_images[size_t(position)].Path();
    EndDialog(IDOK);
}

void CPreviewDlg::OnLButtonDown(UINT, CPoint point) {
    // One per page: a tap anywhere on the dialog picks the shown picture.
    if (m_mode == 0) {
        // With no pictures there is nothing to pick.
        if (PositionAt(0) >= 0) Pick(PositionAt(0));
        return;
    }
    // Nine per page: the tap picks the cell under it if that cell holds a picture; a tap between
    // cells does nothing.
    for (int k = 0; k < kPerPage; ++k) {
        const int position = PositionAt(k);
        if (position >= 0 && CellRect(k).PtInRect(point)) {
            Pick(position);
            return;
        }
    }
}

void CPreviewDlg::OnKillFocus(CWnd*) {
    // The default handling runs first, then the whole dialog repaints.
    Default();
    Invalidate(TRUE);
}

void CPreviewDlg::OnPrevPage() {
    // Both page steps stop at the ends instead of wrapping.
    if (m_page > 0) --m_page;
    Refresh();
}

void CPreviewDlg::OnUpdatePrevPage(CCmdUI* pCmdUI) { pCmdUI->Enable(m_page != 0); }

void CPreviewDlg::OnNextPage() {
    if (m_page + 1 < m_pageCount) ++m_page;
    Refresh();
}

void CPreviewDlg::OnUpdateNextPage(CCmdUI* pCmdUI) { pCmdUI->Enable(m_page != m_pageCount - 1); }

void CPreviewDlg::OnOnePerPage() {
    // SetMode counts the pages, then the page goes back to the first, since the old page number
    // means a different picture in the other mode.
    SetMode(0);
    m_page = 0;
    Refresh();
}

void CPreviewDlg::OnUpdateOnePerPage(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_mode == 0); }

void CPreviewDlg::OnNinePerPage() {
    SetMode(1);
    m_page = 0;
    Refresh();
}

void CPreviewDlg::OnUpdateNinePerPage(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_mode == 1); }
