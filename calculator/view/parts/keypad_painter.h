// The painted keypad: a page is painted once into its page buffer (a mode
// switch, the CH key, a skin change, a new size of the view) and every paint
// of the view copies the buffer; a touched key is drawn pressed straight to
// the screen through a small work bitmap. Keys lie where the view's geometry
// puts the layout's places. It holds the buffers, the key faces, the key font
// and the skin's colours; it does not know what a key does (the modes do).
#pragma once
#include "calculator/view/parts/keypad_layout.h"
#include "calculator/view/parts/skins.h"
#include "calculator/view/parts/view_geometry.h"
#include "platform/classlib/dc.h"
#include "platform/classlib/wnd.h"

class KeypadPainter {
public:
    // The buffers and the font, compatible with `window`, the view it paints,
    // for the calculator where `geometry` (the view's, which it follows)
    // lays it out.
    void Create(CWnd& window, const ViewGeometry& geometry);
    // The buffers and the font made again for the view's size and geometry
    // now; the page is painted by the next DrawPage.
    void Resize();
    // The skin's colours and key faces; nothing is repainted.
    void LoadSkin(SkinId skin);
    // Paints `page` into its buffer (no page: nothing).
    void DrawPage(int page);
    // Draws the key of `page` under the point pressed on the screen and
    // remembers its rectangle; a point between keys forgets the key.
    void PressKeyAt(int page, CPoint point);
    // The key pressed last, in the view (empty when none).
    const RECT& PressedKey() const { return m_pressedKey; }
    // The index of `page`'s key under a point of the view, or -1.
    int KeyAt(int page, CPoint point) const;
    // Copies the buffer of `page`'s size into `area` of the view.
    void Paint(CDC& dc, int page, const RECT& area);

    COLORREF Colour(SkinRole role) const { return m_colours[role]; }
    const COLORREF (&Colours() const)[kSkinRoles] { return m_colours; }

private:
    CBitmap& PageBuffer(int page);
    bool Army() const { return m_skin == SkinId::Army; }
    void MakeBuffers();
    // Draws a key face (from `faces`, 40 x 25) into `target` of `dc`.
    void DrawFace(CDC& dc, CDC& faces, const RECT& target) const;

    CWnd* m_window = nullptr;
    const ViewGeometry* m_geometry = nullptr;
    SkinId m_skin = SkinId::Rubber;
    COLORREF m_colours[kSkinRoles] = {};
    RECT m_pressedKey{};
    CBitmap m_page25, m_page35, m_faceReleased, m_facePressed, m_work;
    // Made once: a font per tap or paint cost more than the drawing.
    CFont m_keyFont;
};

// A "Tahoma" font of the swiss family, `height` pixels high.
void CreateTahoma(CFont& font, int height, int weight);
