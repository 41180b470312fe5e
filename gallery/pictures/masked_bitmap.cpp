/*
 * Copies the given bitmap into a new screen-compatible image and builds the mask pixel by pixel by
 * comparing each source pixel with the transparent colour. The source bitmap is only selected for
 * reading and is left to its owner. The destructor deletes whichever of the two bitmaps was
 * created.
 */
#include "gallery/pictures/masked_bitmap.h"

#include "platform/user/user.h"

CMaskedBitmap::CMaskedBitmap(HBITMAP bitmap, int width, int height, COLORREF transparent)
    : m_width(width), m_height(height) {
    HDC screen = GetDC(nullptr);
    HDC from = CreateCompatibleDC(screen);
    HDC to = CreateCompatibleDC(screen);
    m_image = CreateCompatibleBitmap(screen, width, height);
    m_mask = CreateBitmap(width, height, 1, 1, nullptr);
    if (m_image && m_mask) {
        HGDIOBJ oldFrom = SelectObject(from, bitmap);
        HGDIOBJ oldTo = SelectObject(to, m_image);
        BitBlt(to, 0, 0, width, height, from, 0, 0, SRCCOPY);
        // The target context now holds the mask, so SetPixel writes into the 1-bit mask while the
        // source stays selected for GetPixel.
        SelectObject(to, m_mask);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixel(to, x, y, GetPixel(from, x, y) == transparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
        // The old selections go back before the contexts are deleted, so no bitmap is left
        // selected into a deleted context.
        SelectObject(to, oldTo);
        SelectObject(from, oldFrom);
    }
    DeleteDC(to);
    DeleteDC(from);
    ReleaseDC(nullptr, screen);
}

CMaskedBitmap::~CMaskedBitmap() {
    if (m_image) DeleteObject(m_image);
    if (m_mask) DeleteObject(m_mask);
}
