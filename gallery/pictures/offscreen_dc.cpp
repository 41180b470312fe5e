/*
 * On a printer the context attaches to the target's own handle and draws straight onto it.
 * Otherwise it draws into a bitmap the size of the target's clip box, offset so callers keep the
 * target's coordinates. Close copies that bitmap back, then calls Discard; because Discard sets
 * m_closed, later calls and the destructor do nothing.
 */
#include "gallery/pictures/offscreen_dc.h"

COffscreenDC::COffscreenDC(CDC* target) : m_target(target) {
    if (target->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
        m_direct = true;
        Attach(target->GetSafeHdc());
        return;
    }
    ::GetClipBox(target->GetSafeHdc(), &m_clip);
    CreateCompatibleDC(target);
    m_bitmap.CreateCompatibleBitmap(target, m_clip.Width(), m_clip.Height());
    m_oldBitmap = SelectObject(HGDIOBJ(m_bitmap));
    // Drawing keeps the target's coordinates.
    ::SetViewportOrgEx(m_hDC, -m_clip.left, -m_clip.top, nullptr);
}

COffscreenDC::~COffscreenDC() { Close(); }

void COffscreenDC::Close() {
    if (m_closed) return;
    if (!m_direct) {
        ::SetViewportOrgEx(m_hDC, 0, 0, nullptr);
        m_target->BitBlt(m_clip.left, m_clip.top, m_clip.Width(), m_clip.Height(), this, 0, 0, SRCCOPY);
    }
    Discard();
}

void COffscreenDC::Discard() {
    if (m_closed) return;
    m_closed = true;
    if (m_direct) {
        // The handle belongs to the target, so it is detached instead of deleted.
        Detach();
        return;
    }
    SelectObject(m_oldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}
