// A bitmap split into its colour image and a monochrome mask (white where
// the transparent colour was, black elsewhere), for drawing it transparently.
// The view builds one for the full-screen panel.
#pragma once
#include "platform/gdi/gdi.h"

class CMaskedBitmap {
public:
    CMaskedBitmap(HBITMAP bitmap, int width, int height, COLORREF transparent);
    ~CMaskedBitmap();
    CMaskedBitmap(const CMaskedBitmap&) = delete;
    CMaskedBitmap& operator=(const CMaskedBitmap&) = delete;

    HBITMAP GetImage() const { return m_image; }
    HBITMAP GetMask() const { return m_mask; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    HBITMAP m_image = nullptr;  // owned
    HBITMAP m_mask = nullptr;   // owned, monochrome
    int m_width = 0;
    int m_height = 0;
};
