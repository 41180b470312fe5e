// The slide show: every picture of the image list in turn, full screen and
// fitted, with a pause of SLIDEDELAY after each; either opened as the
// document (effect 0) or pushed in from one side (effects 1 up, 2 down,
// 3 left, 4 right) in ten frames composed off screen.
//
// One worker thread paces the show. It reaches the document, the frame and
// the image list only by sending the view WM_USER+1 with a step code, which
// the window thread serves; it shares the picture, the placement and the
// shared memory context under the view's lock, and never sends while holding
// it. A stop clears the running flag and sets the stop event, so a pause ends
// at once; the worker sees the flag after each frame, slide and pause, sends
// its end step and ends. The window thread waits for a worker only with
// MsgWaitForMultipleObjects, serving its steps meanwhile, so there is never a
// second worker and never a deadlock. A stop waits for the worker's end, so
// that what the show left (the picture pushed in, the annotations that follow
// it) is settled before the next input is handled.
//
// The document always belongs to the picture on screen: with effect 0 it
// opens each slide; a pushed slide, once handed over to the view, takes the
// document's annotations with it (the sidecar of the one left is written,
// the new one's read).
#include <atomic>
#include <cassert>
#include <memory>

#include "gallery/program/gallery_frame.h"
#include "gallery/pictures/offscreen_dc.h"
#include "gallery/program/ovira_view.h"
#include "gallery/window/settings.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"

namespace {

std::atomic<int> g_liveWorkers{0};

constexpr int kTransitionFrames = 10;
constexpr DWORD kFrameMs = 50;

// The place of a picture fitted into the client area, and its size; an
// undecodable picture (0 x 0) takes no room and sits at the centre.
struct FittedPlace {
    CPoint at;
    CSize size;
};

FittedPlace FitInto(const CRect& client, int w, int h) {
    const int cw = client.Width(), ch = client.Height();
    int fw = 0, fh = 0;
    if (w > 0 && h > 0) {
        const float sx = float(cw) / float(w);
        const float sy = float(ch) / float(h);
        const float s = sx < sy ? sx : sy;
        fw = int(float(w) * s);
        fh = int(float(h) * s);
    }
    return {CPoint(client.left + int(double(cw - fw) * 0.5), client.top + int(double(ch - fh) * 0.5)), CSize(fw, fh)};
}

}  // namespace

// ---- The window thread ----

void COviraView::OnSlideShow() {
    const bool starting = !m_slideShowRunning;
    // The last show's worker may still be ending: it is served to its end
    // first, so that there are never two and its end step finds the old show.
    if (starting) WaitForSlideShowEnd();
    OnFullScreen();
    m_listPosition = 0;
    m_slideShowRunning = starting;
    if (starting) {
        ResetEvent(m_stopEvent);
        m_slideThread = CreateThread(nullptr, 0, SlideShowThread, this, 0, nullptr);
        if (!m_slideThread) {
            m_slideShowRunning = false;
            m_fullScreen = false;
            LeaveSlideShow();
        }
        return;
    }
    StopSlideShow();
    WaitForSlideShowEnd();
    LeaveSlideShow();
}

void COviraView::OnUpdateSlideShow(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_slideShowRunning); }

void COviraView::StopSlideShow() {
    m_slideShowRunning = false;
    if (m_stopEvent) SetEvent(m_stopEvent);
}

void COviraView::LeaveSlideShow() {
    {
        Guard guard(m_lock);
        m_zoom = 1.0f;
    }
    if (CGalleryFrame* frame = GetFrame()) frame->ShowBars(FALSE);
    ReadClientRect();
    CenterImage();
    Invalidate(TRUE);
}

void COviraView::WaitForSlideShowEnd() {
    if (!m_slideThread) return;
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &m_slideThread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1) break;  // ended (or the wait failed)
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // runs what the worker sent
    }
    CloseHandle(m_slideThread);
    m_slideThread = nullptr;
}

LRESULT COviraView::OnSlideShowStep(WPARAM code, LPARAM) {
    CGalleryFrame* frame = GetFrame();
    switch (int(code)) {
        case kSlideStart:
            m_slideEffect = frame ? frame->m_settings.slideEffect : 0;
            m_slideDelay = frame ? frame->m_settings.slideDelay : 0;
            m_slideCount = frame ? int(frame->m_images.size()) : 0;
            break;
        case kSlidePath:
            if (frame && m_listPosition >= 0 && m_listPosition < int(frame->m_images.size()))
                m_slidePath = frame->m_images[size_t(m_listPosition)].Path();
            break;
        case kSlideAdvance:
            if (COviraDoc* doc = GetDocument()) {
                if (m_slideEffect == 0) doc->OnOpenDocument(m_slidePath);
                else doc->TakeAnnotationsOf(m_slidePath);  // the worker has handed the slide over
            }
            if (m_slideEffect != 0) m_shownPosition = m_listPosition;
            if (frame && ++m_listPosition >= int(frame->m_images.size())) m_listPosition = 0;
            break;
        case kSlideEnd:
            // A show that ended by itself (nothing to show) leaves as a stop does.
            if (m_slideShowRunning) {
                m_slideShowRunning = false;
                m_fullScreen = false;
            }
            LeaveSlideShow();
            break;
        default: break;
    }
    return LRESULT(code);
}

// ---- The worker ----

int COviraView::LiveSlideShowWorkers() { return g_liveWorkers.load(); }

CSize COviraView::LockedPictureSize() {
    Guard guard(m_lock);
    return m_pictureSize;
}

DWORD COviraView::SlideShowThread(LPVOID view) {
    [[maybe_unused]] const int others = g_liveWorkers.fetch_add(1);
    assert(others == 0 && "a second slide-show worker");
    static_cast<COviraView*>(view)->RunSlideShow();
    g_liveWorkers.fetch_sub(1);
    return 0;
}

void COviraView::SendStep(SlideStep step) { SendMessageW(m_hWnd, kSlideStepMessage, WPARAM(step), 0); }

void COviraView::RunSlideShow() {
    CRect client;
    {
        Guard guard(m_lock);
        client = m_client;
    }
    SendStep(kSlideStart);
    if (!m_slideShowRunning || m_slideCount == 0) {
        SendStep(kSlideEnd);
        return;
    }
    while (m_slideShowRunning) {
        SendStep(kSlidePath);
        if (m_slideEffect != 0) {
            Transition(client);
            WriteLastFile(m_slidePath);
        }
        SendStep(kSlideAdvance);
        if (!m_slideShowRunning) break;
        WaitForSingleObject(m_stopEvent, DWORD(m_slideDelay));
    }
    SendStep(kSlideEnd);
}

// The new picture is pushed in from one side in ten frames, the old one
// pushed out ahead of it; then the new one is the view's.
void COviraView::Transition(const CRect& client) {
    CClientDC dc(this);
    auto next = std::make_unique<CRotatingPicture>();
    next->LoadFromFile(&dc, m_slidePath);
    const int w = next->GetWidth(), h = next->GetHeight();
    const FittedPlace final = FitInto(client, w, h);
    const int dx = int(double(client.Width()) * 0.1), dy = int(double(client.Height()) * 0.1);
    CPoint place = final.at, step(dx, dy);
    switch (m_slideEffect) {
        // clang-format off
        case 1: place.y += 9 * dy; step = CPoint(0, -dy); break;
        case 2: place.y -= 9 * dy; step = CPoint(0, dy); break;
        case 3: place.x += 9 * dx; step = CPoint(-dx, 0); break;
        case 4: place.x -= 9 * dx; step = CPoint(dx, 0); break;
        // clang-format on
        default: break;  // at the final place, moving on by (dx, dy)
    }
    CPoint oldPlace;
    {
        Guard guard(m_lock);
        oldPlace = m_origin + step;
    }
    CPoint drawnAt = place;
    for (int frame = 1; frame <= kTransitionFrames && m_slideShowRunning; ++frame) {
        // The frame is composed and put on the screen under the lock: the
        // window thread paints the same window and draws from the same
        // shared context.
        Guard guard(m_lock);
        COffscreenDC off(&dc);
        off.FillSolidRect(&client, RGB(0, 0, 0));
        if (m_picture) m_picture->CPicture::Draw(&off, oldPlace.x, oldPlace.y, m_fittedSize.cx, m_fittedSize.cy);
        next->CPicture::Draw(&off, place.x, place.y, final.size.cx, final.size.cy);
        guard.Unlock();
        WaitForSingleObject(m_stopEvent, kFrameMs);
        Guard copying(m_lock);
        // Stopped meanwhile: the view is already back; this frame is not shown.
        if (!m_slideShowRunning) {
            off.Discard();
            break;
        }
        off.Close();
        drawnAt = place;
        oldPlace += step;
        place += step;
    }
    Guard guard(m_lock);
    m_picture = std::move(next);
    m_origin = drawnAt;
    m_fittedSize = final.size;
    m_pictureSize = CSize(w, h);
}
