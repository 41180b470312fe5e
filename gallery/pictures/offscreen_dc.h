// A device context that draws off screen over a target and copies the
// result to it in one piece when closed (the slide show's transitions and the
// thumbnail pages paint through it, so nothing flickers). On a printing
// target it draws on the target directly.
#pragma once
#include "platform/classlib/dc.h"

class COffscreenDC : public CDC {
public:
    explicit COffscreenDC(CDC* target);
    ~COffscreenDC() override;
    COffscreenDC(const COffscreenDC&) = delete;
    COffscreenDC& operator=(const COffscreenDC&) = delete;

    // Copies the drawing to the target's clip box and releases the surface.
    void Close();
    // Releases the surface without copying anything.
    void Discard();

private:
    CDC* m_target;
    CRect m_clip;
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    bool m_direct = false;
    bool m_closed = false;
};
