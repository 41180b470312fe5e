#include "gallery/program/ovira_view.h"

#include <cmath>

#include "gallery/program/gallery_frame.h"
#include "gallery/dialogs/preview_dlg.h"
#include "gallery/res/ids.h"
#include "platform/base/numeric.h"
#include "platform/classlib/app.h"
#include "platform/kernel/sync.h"
#include "platform/user/sound.h"

IMPLEMENT_DYNCREATE(COviraView, CView)

BEGIN_MESSAGE_MAP(COviraView, CView)
    ON_WM_ERASEBKGND()
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_DESTROY()
    ON_MESSAGE(COviraView::kSlideStepMessage, OnSlideShowStep)
    ON_COMMAND(ID_SLIDE_SHOW, OnSlideShow)
    ON_UPDATE_COMMAND_UI(ID_SLIDE_SHOW, OnUpdateSlideShow)
    ON_COMMAND(ID_FIT, OnFit)
    ON_UPDATE_COMMAND_UI(ID_FIT, OnUpdateFit)
    ON_COMMAND(ID_VIEW_FULLSCREEN, OnFullScreen)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FULLSCREEN, OnUpdateFullScreen)
    ON_COMMAND(ID_CENTER, OnCenter)
    ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
    ON_UPDATE_COMMAND_UI(ID_ZOOM_IN, OnUpdateZoomIn)
    ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
    ON_UPDATE_COMMAND_UI(ID_ZOOM_OUT, OnUpdateZoomOut)
    ON_COMMAND_RANGE(ID_ZOOM_STEP0, ID_ZOOM_STEP4, OnZoomStep)
    ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_STEP0, ID_ZOOM_STEP4, OnUpdateZoomStep)
    ON_COMMAND(ID_ROTATE, OnRotate)
    ON_COMMAND(ID_PEN_DRAW, OnDrawMode)
    ON_UPDATE_COMMAND_UI(ID_PEN_DRAW, OnUpdateDrawMode)
    ON_COMMAND(ID_PEN_ERASE, OnErase)
    ON_UPDATE_COMMAND_UI(ID_PEN_ERASE, OnUpdateErase)
    ON_COMMAND(ID_SHOW_ANNOTATIONS, OnShowAnnotations)
    ON_UPDATE_COMMAND_UI(ID_SHOW_ANNOTATIONS, OnUpdateShowAnnotations)
    ON_COMMAND(ID_VIEW_THUMBNAILS, OnThumbnails)
    ON_COMMAND(ID_NEXT_PICTURE, OnNextImage)
    ON_COMMAND(ID_PREV_PICTURE, OnPrevImage)
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kBackground = RGB(0, 0, 0);
constexpr COLORREF kRefusalColour = RGB(255, 255, 255);
// The full-screen panel's transparent colour.
constexpr COLORREF kPanelTransparent = RGB(255, 0, 0);
constexpr DWORD kFullScreenPauseMs = 300;
constexpr DWORD kRotatePauseMs = 50;
constexpr double kQuarterTurn = 1.5707963267948966;
constexpr int kTextMargin = 6;

// Where a length of `picture` pixels at `zoom` starts so that it is centred
// in `client`: the product and difference in single precision, the halving in
// double.
int Centred(int client, int picture, float zoom) {
    const float rest = float(client) - float(picture) * zoom;
    return int(double(rest) * 0.5);
}

// Where a text about the picture goes: the client area less a margin, so
// that a line does not run to the screen's edges.
CRect TextArea(const CRect& client) {
    CRect area = client;
    area.DeflateRect(kTextMargin, 0);
    return area;
}

// A picture's path as it fits `width`: whole, else with its leading folders
// given up for "..." one by one, so that the file's own name always shows.
CString PathThatFits(CDC* dc, const CString& path, int width) {
    CString shown = path;
    int from = 1;  // after the root's "\"
    while (dc->GetTextExtent(shown).cx > width) {
        const int next = path.Find(u'\\', from);
        if (next < 0) break;
        shown = u"..." + path.Mid(next);
        from = next + 1;
    }
    return shown;
}

}  // namespace

COviraView::COviraView() {
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CBitmap panel;
    if (panel.LoadBitmap(IDB_FULLSCREEN_PANEL)) {
        BITMAP bm{};
        panel.GetObject(sizeof bm, &bm);
        m_panelImage =
            std::make_unique<CMaskedBitmap>(HBITMAP(panel), int(bm.bmWidth), int(bm.bmHeight), kPanelTransparent);
    }
}

COviraView::~COviraView() {
    WaitForSlideShowEnd();
    if (m_stopEvent) CloseHandle(m_stopEvent);
}

void COviraView::OnDestroy() {
    StopSlideShow();
    WaitForSlideShowEnd();
    Default();
}

void COviraView::ReadClientRect() {
    Guard guard(m_lock);
    GetClientRect(&m_client);
}

CGalleryFrame* COviraView::GetFrame() const { return dynamic_cast<CGalleryFrame*>(GetParentFrame()); }

BOOL COviraView::OnEraseBkgnd(CDC*) { return FALSE; }  // OnDraw fills it all

void COviraView::OnDraw(CDC* pDC) {
    Guard guard(m_lock);
    // The client area as it is now: after the input panel or a bar went
    // away, the area as last read would leave the uncovered strip unpainted.
    ReadClientRect();
    pDC->FillSolidRect(&m_client, kBackground);
    if (!m_picture || !m_picture->GetBitmap()) {
        // The background, and what is written over it below; a picture that
        // cannot be shown says why (too large, not a picture or damaged, a
        // format not read), rather than leave the screen black.
        if (m_picture) m_picture->DrawRefusal(pDC, TextArea(m_client), kRefusalColour);
    } else if (!m_fit && !m_slideShowRunning) {
        m_picture->Draw(pDC, m_origin.x, m_origin.y, int(float(m_pictureSize.cx) * m_zoom),
                        int(float(m_pictureSize.cy) * m_zoom));
    } else {
        const float sx = float(m_client.Width()) / float(m_pictureSize.cx);
        const float sy = float(m_client.Height()) / float(m_pictureSize.cy);
        const float s = sx < sy ? sx : sy;
        m_fittedSize = CSize(int(float(m_pictureSize.cx) * s), int(float(m_pictureSize.cy) * s));
        m_origin.x = m_client.left + int(double(m_client.Width() - m_fittedSize.cx) * 0.5);
        m_origin.y = m_client.top + int(double(m_client.Height() - m_fittedSize.cy) * 0.5);
        m_zoom = s;
        m_picture->CPicture::Draw(pDC, m_origin.x, m_origin.y, m_fittedSize.cx, m_fittedSize.cy);
    }
    // A picture shown in part (cut short) says so at the top.
    if (m_picture && m_picture->GetBitmap() && !m_slideShowRunning)
        m_picture->DrawRefusal(pDC, m_client, kRefusalColour);
    COviraDoc* doc = GetDocument();
    CGalleryFrame* frame = GetFrame();
    if (doc && frame && !m_slideShowRunning && frame->m_settings.showAnnotations) {
        for (POSITION pos = doc->m_strokes.GetHeadPosition(); pos;)
            static_cast<CStroke*>(doc->m_strokes.GetNext(pos))->DrawStrokeScaled(pDC, m_origin.x, m_origin.y, m_zoom);
    }
    if (doc && frame && frame->m_settings.showName) {
        // The picture on screen, however it came there (the library's path
        // name is only the command line's), its folders cut short to fit.
        CRect r = m_client;
        pDC->DrawText(PathThatFits(pDC, doc->m_picturePath, r.Width()), &r, DT_CENTER | DT_BOTTOM | DT_END_ELLIPSIS);
    }
}

void COviraView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    m_origin.x = int(double(m_client.Width() - m_pictureSize.cx) * 0.5);
    m_origin.y = int(double(m_client.Height() - m_pictureSize.cy) * 0.5);
    ReadClientRect();
    CGalleryFrame* frame = GetFrame();
    if (!frame || frame->m_startActionDone) return;
    frame->m_startActionDone = true;
    CenterImage();
    COviraDoc* doc = GetDocument();
    if (!doc) return;
    if (frame->m_settings.startView == 1) doc->OnOpenDocument(frame->m_settings.lastFile);
    else if (frame->m_settings.startView == 2) doc->OnOpenDocument(frame->m_settings.openFile);
}

bool COviraView::LoadImage(const CString& path) {
    CWaitCursor wait;
    Invalidate(TRUE);
    auto picture = std::make_unique<CRotatingPicture>();
    bool loaded;
    {
        CClientDC dc(this);
        loaded = picture->LoadFromFile(&dc, path);
    }
    wait.Restore();
    Guard guard(m_lock);
    m_picture = std::move(picture);
    m_pictureSize = CSize(m_picture->GetWidth(), m_picture->GetHeight());
    m_origin.x = int(double(m_client.Width() - m_pictureSize.cx) * 0.5);
    m_origin.y = int(double(m_client.Height() - m_pictureSize.cy) * 0.5);
    m_zoomStep = kStartZoomStep;
    m_zoom = ZoomSteps[size_t(kStartZoomStep)];
    guard.Unlock();
    m_shownPosition = ListPositionOf(path);
    WriteLastFile(path);
    COviraDoc* doc = GetDocument();
    if (doc && doc->m_playSound) PlaySoundW(doc->m_soundFile, nullptr, SND_ASYNC | SND_FILENAME);
    return loaded;
}

void COviraView::CenterImage() {
    Guard guard(m_lock);
    m_origin.x = Centred(m_client.Width(), m_pictureSize.cx, m_zoom);
    m_origin.y = Centred(m_client.Height(), m_pictureSize.cy, m_zoom);
}

CPoint COviraView::PicturePoint(CPoint client) const {
    // A zoom of 0 (fitted into an empty window) gives infinities: clamped.
    const float s = 1.0f / m_zoom;
    return CPoint(ClampToInt<int>(double(float(client.x - m_origin.x) * s)),
                  ClampToInt<int>(double(float(client.y - m_origin.y) * s)));
}

// ---- Zoom, fit, full screen, rotation ----

void COviraView::ZoomTo(int step) {
    m_zoomStep = step;
    m_zoom = ZoomSteps[size_t(step)];
    CenterImage();
    Invalidate(TRUE);
}

void COviraView::OnZoomIn() {
    if (m_zoomStep < kLastZoomStep) ZoomTo(m_zoomStep + 1);
}

void COviraView::OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(m_zoomStep != kLastZoomStep); }

void COviraView::OnZoomOut() {
    if (m_zoomStep > 0) ZoomTo(m_zoomStep - 1);
}

void COviraView::OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->Enable(m_zoomStep != 0); }

void COviraView::OnZoomStep(UINT nID) { ZoomTo(int(nID - ID_ZOOM_STEP0)); }

void COviraView::OnUpdateZoomStep(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_zoomStep == int(pCmdUI->m_nID - ID_ZOOM_STEP0));
}

void COviraView::OnFit() {
    m_fit = !m_fit;
    if (CGalleryFrame* frame = GetFrame()) frame->CheckFitButton(m_fit);
    if (!m_fit) m_zoom = ZoomSteps[size_t(m_zoomStep)];
    ReadClientRect();
    CenterImage();
    Invalidate(TRUE);
}

void COviraView::OnUpdateFit(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_fit); }

void COviraView::FlipFullScreen() {
    m_fullScreen = !m_fullScreen;
    if (CGalleryFrame* frame = GetFrame()) frame->ShowBars(m_fullScreen);
    ReadClientRect();
}

void COviraView::OnFullScreen() {
    m_drawMode = false;
    FlipFullScreen();
    Sleep(kFullScreenPauseMs);
}

void COviraView::OnUpdateFullScreen(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_fullScreen); }

void COviraView::OnCenter() {
    CenterImage();
    Invalidate(TRUE);
}

void COviraView::OnRotate() {
    if (!m_picture) return;
    {
        CWaitCursor wait;
        Guard guard(m_lock);
        m_picture->Rotate(kQuarterTurn);
        m_pictureSize = CSize(m_pictureSize.cy, m_pictureSize.cx);
        CenterImage();
    }
    Sleep(kRotatePauseMs);
    Invalidate(TRUE);
}

// ---- Annotations ----

void COviraView::OnDrawMode() { m_drawMode = !m_drawMode; }

void COviraView::OnUpdateDrawMode(CCmdUI* pCmdUI) {
    CGalleryFrame* frame = GetFrame();
    pCmdUI->Enable(frame && frame->m_settings.showAnnotations);
    pCmdUI->SetCheck(m_drawMode);
}

void COviraView::OnErase() {
    if (COviraDoc* doc = GetDocument()) {
        doc->DeleteStrokes();
        doc->MarkAnnotationsChanged();
    }
    Invalidate(TRUE);
}

void COviraView::OnUpdateErase(CCmdUI* pCmdUI) {
    CGalleryFrame* frame = GetFrame();
    pCmdUI->Enable(frame && frame->m_settings.showAnnotations);
}

void COviraView::OnShowAnnotations() {
    if (CGalleryFrame* frame = GetFrame()) frame->m_settings.showAnnotations = !frame->m_settings.showAnnotations;
    Invalidate(TRUE);
}

void COviraView::OnUpdateShowAnnotations(CCmdUI* pCmdUI) {
    CGalleryFrame* frame = GetFrame();
    pCmdUI->SetCheck(frame && frame->m_settings.showAnnotations);
}

// ---- Keys and the pen ----

void COviraView::OnKeyDown(UINT nChar, UINT, UINT) {
    switch (nChar) {
        case VK_RETURN: FlipFullScreen(); break;
        case VK_LEFT: ShowPrevImage(); break;
        case VK_RIGHT: ShowNextImage(); break;
        case VK_UP: OnZoomIn(); break;
        case VK_DOWN: OnZoomOut(); break;
        default: break;
    }
}

void COviraView::OnLButtonDown(UINT, CPoint point) {
    if (m_slideShowRunning) {
        m_fullScreen = false;
        StopSlideShow();
        WaitForSlideShowEnd();
        LeaveSlideShow();
        return;
    }
    if (m_fullScreen) {
        Sleep(kFullScreenPauseMs);
        m_fullScreen = false;
        if (CGalleryFrame* frame = GetFrame()) frame->ShowBars(FALSE);
        CenterImage();
    }
    if (!m_drawMode) {
        m_panStart = point;
        m_panning = true;
        return;
    }
    COviraDoc* doc = GetDocument();
    if (!doc) return;
    m_currentStroke = doc->NewStroke();
    doc->MarkAnnotationsChanged();
    m_currentStroke->m_points.Add(PicturePoint(point));
    ::SetCapture(m_hWnd);
    m_lastPenPoint = point;
}

void COviraView::OnMouseMove(UINT, CPoint point) {
    if (!m_drawMode) {
        if (m_panning) {
            Guard guard(m_lock);
            m_origin += point - m_panStart;
            m_panStart = point;
        }
        return;
    }
    if (::GetCapture() != m_hWnd || !m_currentStroke) return;
    m_currentStroke->m_points.Add(PicturePoint(point));
    DrawPenLine(point);
}

// The line the pen draws while a stroke is made, at screen scale with the
// frame's pen; the stroke itself is drawn at every paint.
void COviraView::DrawPenLine(CPoint to) {
    CGalleryFrame* frame = GetFrame();
    CClientDC dc(this);
    CPen* old = frame ? dc.SelectObject(&frame->m_pen) : nullptr;
    dc.MoveTo(m_lastPenPoint);
    dc.LineTo(to);
    if (old) dc.SelectObject(old);
    m_lastPenPoint = to;
}

void COviraView::OnLButtonUp(UINT, CPoint point) {
    if (!m_drawMode) {
        m_panEnd = point;
        m_panning = false;
        Invalidate(TRUE);
        return;
    }
    if (::GetCapture() != m_hWnd || !m_currentStroke) return;
    DrawPenLine(point);
    m_currentStroke->m_points.Add(PicturePoint(point));
    m_currentStroke->FinishStroke();
    m_currentStroke = nullptr;
    ::ReleaseCapture();
}

// ---- The image list ----

int COviraView::ListPositionOf(const CString& path) const {
    CGalleryFrame* frame = GetFrame();
    if (!frame) return -1;
    // The list holds names lower-cased; paths are the same whatever their case.
    for (size_t i = 0; i < frame->m_images.size(); ++i)
        if (frame->m_images[i].Path().CompareNoCase(path) == 0) return int(i);
    return -1;
}

// Opens the neighbour (+1 next, -1 previous) of the picture on screen, or
// the picture at the list position when the one on screen is not in the
// list (none yet, or opened from elsewhere); the position then moves one
// place on from the picture opened, wrapping at both ends.
void COviraView::OpenAndStep(int direction) {
    CGalleryFrame* frame = GetFrame();
    COviraDoc* doc = GetDocument();
    if (!frame || !doc || frame->m_images.empty()) return;
    const int count = int(frame->m_images.size());
    if (m_listPosition < 0 || m_listPosition >= count) m_listPosition = 0;
    int open = m_listPosition;
    if (m_picture && m_shownPosition >= 0 && m_shownPosition < count)
        open = (m_shownPosition + direction + count) % count;
    doc->OnOpenDocument(frame->m_images[size_t(open)].Path());
    m_listPosition = (open + direction + count) % count;
}

void COviraView::ShowNextImage() { OpenAndStep(+1); }

void COviraView::ShowPrevImage() { OpenAndStep(-1); }

void COviraView::OnThumbnails() {
    CGalleryFrame* frame = GetFrame();
    if (!frame) return;
    CPreviewDlg dlg(frame->m_images);
    if (dlg.DoModal() != IDOK || dlg.m_pickedPath.IsEmpty()) return;
    m_listPosition = dlg.m_pickedPosition;
    if (COviraDoc* doc = GetDocument()) doc->OnOpenDocument(dlg.m_pickedPath);
}

void COviraView::DoHotkeyAction(int action) {
    switch (action) {
        case 1: OnFit(); break;
        case 2: OnFullScreen(); break;
        case 3: OnCenter(); break;
        case 5: OnZoomIn(); break;
        case 6: OnZoomOut(); break;
        case 4: OnSlideShow(); break;
        case 7: OnRotate(); break;
        default: break;
    }
}
