// The painted keypad: a page is painted once into its page buffer (a mode
// switch, the CH key, a skin change) and every paint of the view copies the
// buffer; a touched key is drawn pressed straight to the screen through a
// small work bitmap. It holds the buffers, the key faces, the key font and
// the skin's colours; it does not know what a key does (the modes do).
#pragma once
#include "calculator/view/parts/keypad_layout.h"
#include "calculator/view/parts/skins.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/wnd.h"

class KeypadPainter {
public:
    // The buffers and the font, compatible with `window`, the view it paints.
    void Create(CWnd& window);
    // The skin's colours and key faces; nothing is repainted.
    void LoadSkin(SkinId skin);
    // Paints `page` into its buffer (no page: nothing).
    void DrawPage(int page);
    // Draws the key of `page` under the point pressed on the screen and
    // remembers its rectangle; a point between keys forgets the key.
    void PressKeyAt(int page, CPoint point);
    // The key pressed last (empty when none).
    const RECT& PressedKey() const { return m_pressedKey; }
    // Copies the buffer of `page`'s size into `area` of the view.
    void Paint(CDC& dc, int page, const RECT& area);

    COLORREF Colour(SkinRole role) const { return m_colours[role]; }
    const COLORREF (&Colours() const)[kSkinRoles] { return m_colours; }

private:
    CBitmap& PageBuffer(int page);
    bool Army() const { return m_skin == SkinId::Army; }

    CWnd* m_window = nullptr;
    SkinId m_skin = SkinId::Rubber;
    COLORREF m_colours[kSkinRoles] = {};
    RECT m_pressedKey{};
    CBitmap m_page25, m_page35, m_faceReleased, m_facePressed, m_work;
    // Made once: a font per tap or paint cost more than the drawing.
    CFont m_keyFont;
};

// A "Tahoma" font of the swiss family, `height` pixels high.
void CreateTahoma(CFont& font, int height, int weight);
