// Ovira's one view: the picture on screen at one of 14 zoom steps or fitted
// to the window, centred or moved by the pen, with the document's strokes
// over it. Keys and the pen pan, zoom, step through the image list and draw
// strokes; full screen hides the bars.
//
// The slide show runs on a worker thread (slide_show.cpp) that reaches the
// document and the frame only by sending the view WM_USER+1 with a step
// code. The picture, its size, the origin, the fitted size and the client
// rectangle are shared with it under m_lock; neither thread sends to the
// other while holding it.
//
// Coordinates: a client point (x, y) is the picture point
// ((x - origin x) / zoom, (y - origin y) / zoom), in single precision, which is
// how stroke points are kept.
#pragma once
#include <array>
#include <atomic>
#include <memory>

#include "gallery/pictures/masked_bitmap.h"
#include "gallery/program/ovira_doc.h"
#include "gallery/pictures/picture.h"
#include "platform/classlib/critical_section.h"
#include "platform/classlib/view.h"

class CGalleryFrame;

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
    CGalleryFrame* GetFrame() const;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    // Replaces the picture with the file's (an empty one when it does not
    // decode), at zoom 1.0, centred; LASTFILE is written either way.
    bool LoadImage(const CString& path);
    void CenterImage();
    // The picture after (next) or before (previous) the one on screen in
    // the image list, wrapping; when the picture on screen is not in the
    // list, the one at the list position. The list position then moves one
    // place on (next) or back (previous) from the picture opened.
    void ShowNextImage();
    void ShowPrevImage();
    // The hardware buttons' actions: 1 fit, 2 full screen, 3 centre, 4 slide
    // show, 5 zoom in, 6 zoom out, 7 rotate; others nothing.
    void DoHotkeyAction(int action);

    // The slide show. Steps the worker sends (WM_USER+1, wParam the step).
    static constexpr UINT kSlideStepMessage = WM_USER + 1;
    enum SlideStep : int { kSlideStart = 0, kSlidePath = 1, kSlideAdvance = 2, kSlideEnd = 3 };
    static DWORD SlideShowThread(LPVOID view);
    LRESULT OnSlideShowStep(WPARAM code, LPARAM);
    // Stops a running show at once (the worker ends by itself shortly).
    void StopSlideShow();
    // Waits until no worker is left, serving what it sends meanwhile.
    void WaitForSlideShowEnd();
    bool SlideShowWorkerAlive() const { return m_slideThread != nullptr; }
    // Workers inside their procedure now, in the whole program: never above 1.
    static int LiveSlideShowWorkers();
    // The picture's size read under the lock the worker sets it under, with
    // what the worker set before it (the origin, the fitted size).
    CSize LockedPictureSize();
    // The client point's place on the picture.
    CPoint PicturePoint(CPoint client) const;

    std::unique_ptr<CRotatingPicture> m_picture;
    std::unique_ptr<CMaskedBitmap> m_panelImage;  // the full-screen panel (not shown)
    bool m_fit = false;
    bool m_fullScreen = false;
    std::atomic<bool> m_slideShowRunning{false};
    int m_listPosition = 0;
    int m_shownPosition = -1;  // the picture on screen's place in the image list; -1: not in it
    int m_slideEffect = 0;
    int m_slideDelay = 0;
    CString m_slidePath;
    int m_slideCount = 0;  // the image list's count, as the show's start saw it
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
    void OnSlideShow();
    void OnUpdateSlideShow(CCmdUI* pCmdUI);
    void OnDestroy();
    void OnNextImage() { ShowNextImage(); }
    void OnPrevImage() { ShowPrevImage(); }
    DECLARE_MESSAGE_MAP()

    CCriticalSection m_lock;
    // Holds the lock for its scope; Unlock lets it go early.
    class Guard {
    public:
        explicit Guard(CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
        ~Guard() { Unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        void Unlock() {
            if (m_held) m_lock.Unlock();
            m_held = false;
        }

    private:
        CCriticalSection& m_lock;
        bool m_held = true;
    };

private:
    // The worker's own parts (slide_show.cpp).
    void RunSlideShow();
    void Transition(const CRect& client);
    void SendStep(SlideStep step);
    // Stopped by the command or a tap: bars back, zoom 1.0, centred.
    void LeaveSlideShow();

    HANDLE m_slideThread = nullptr;
    HANDLE m_stopEvent = nullptr;  // set by a stop; the worker's pauses wait on it

    void ZoomTo(int step);
    void DrawPenLine(CPoint to);
    void FlipFullScreen();
    void ReadClientRect();
    void OpenAndStep(int direction);
    // Where `path` is in the frame's image list; -1 when it is not.
    int ListPositionOf(const CString& path) const;
};
