// Ovira's one view: the picture on screen at one of 14 zoom steps or fitted
// to the window, centred or moved by the pen, with the document's strokes
// over it. Keys and the pen pan, zoom, step through the image list and draw
// strokes; full screen hides the bars.
//
// Coordinates: a client point (x, y) is the picture point
// ((x - origin x) / zoom, (y - origin y) / zoom), in single precision, which is
// how stroke points are kept.
#pragma once
#include <array>
#include <memory>

#include "gallery/masked_bitmap.h"
#include "gallery/ovira_doc.h"
#include "gallery/picture.h"
#include "platform/classlib/view.h"

class CMainFrame;

class COviraView : public CView {
    DECLARE_DYNCREATE(COviraView)
public:
    static constexpr std::array<float, 14> ZoomSteps = {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f,
                                                        4.0f,  5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
    static constexpr int kStartZoomStep = 2;
    static constexpr int kLastZoomStep = int(ZoomSteps.size()) - 1;

    COviraView();
    ~COviraView() override;

    COviraDoc* GetDocument() const { return static_cast<COviraDoc*>(m_pDocument); }
    CMainFrame* GetFrame() const;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    // Replaces the picture with the file's (an empty one when it does not
    // decode), at zoom 1.0, centred; LASTFILE is written either way.
    bool LoadImage(const CString& path);
    void CenterImage();
    // Open the picture at the list position, then step the position on
    // (next) or back (previous), wrapping.
    void ShowNextImage();
    void ShowPrevImage();
    // The hardware buttons' actions: 1 fit, 2 full screen, 3 centre, 4 slide
    // show, 5 zoom in, 6 zoom out, 7 rotate; others nothing.
    void DoHotkeyAction(int action);
    // The client point's place on the picture.
    CPoint PicturePoint(CPoint client) const;

    std::unique_ptr<CRotatingPicture> m_picture;
    std::unique_ptr<CMaskedBitmap> m_panelImage;  // the full-screen panel (not shown)
    bool m_fit = false;
    bool m_fullScreen = false;
    bool m_slideShowRunning = false;
    int m_listPosition = 0;
    float m_zoom = 1.0f;
    int m_zoomStep = kStartZoomStep;
    CRect m_client;  // the client area as last read
    bool m_panning = false;
    CPoint m_panStart;
    CPoint m_panEnd;
    CSize m_pictureSize;
    CPoint m_origin;  // where the picture's top-left corner is drawn
    CSize m_fittedSize;
    bool m_drawMode = false;
    CStroke* m_currentStroke = nullptr;  // the document owns it
    CPoint m_lastPenPoint;

    BOOL OnEraseBkgnd(CDC* pDC);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);

    void OnFit();
    void OnUpdateFit(CCmdUI* pCmdUI);
    void OnFullScreen();
    void OnUpdateFullScreen(CCmdUI* pCmdUI);
    void OnCenter();
    void OnZoomIn();
    void OnUpdateZoomIn(CCmdUI* pCmdUI);
    void OnZoomOut();
    void OnUpdateZoomOut(CCmdUI* pCmdUI);
    void OnZoomStep(UINT nID);
    void OnUpdateZoomStep(CCmdUI* pCmdUI);
    void OnRotate();
    void OnDrawMode();
    void OnUpdateDrawMode(CCmdUI* pCmdUI);
    void OnErase();
    void OnUpdateErase(CCmdUI* pCmdUI);
    void OnShowAnnotations();
    void OnUpdateShowAnnotations(CCmdUI* pCmdUI);
    void OnThumbnails();
    void OnNextImage() { ShowNextImage(); }
    void OnPrevImage() { ShowPrevImage(); }
    DECLARE_MESSAGE_MAP()

private:
    void ZoomTo(int step);
    void FlipFullScreen();
    void ReadClientRect() { GetClientRect(&m_client); }
    void OpenListEntry(int position);
};
