/*
 * Paints the keypad with GDI. Create must come first: it keeps the window and geometry, makes the
 * 40 x 25 face bitmaps and, through MakeBuffers, the font, one page buffer per key count and the
 * work bitmap. LoadSkin fills the faces and colours. DrawPage paints a whole page into its buffer,
 * and Paint copies any part of that buffer to the view at the same coordinates. PressKeyAt
 * composes one pressed key in the work bitmap and blits it straight to the window, recording its
 * rectangle. Resize remakes what MakeBuffers made, and the buffers then hold no page until
 * DrawPage runs again.
 */
#include "calculator/view/parts/keypad_painter.h"

#include <algorithm>

namespace {

// Maps a key class to its released colour role. The return after the switch gives the Digit role
// for a value outside the enum.
int ReleasedRole(keypad::KeyClass c) {
    switch (c) {
        case keypad::KeyClass::Digit: return kRoleDigit;
        case keypad::KeyClass::Operator: return kRoleOperator;
        case keypad::KeyClass::Enter: return kRoleEnter;
        case keypad::KeyClass::TopRow: return kRoleTopRow;
    }
    return kRoleDigit;
}

// Assumes the pressed roles lie in the same order and at the same distance from their released
// roles as kRoleDigitPressed does from kRoleDigit.
int PressedRole(keypad::KeyClass c) { return ReleasedRole(c) + (kRoleDigitPressed - kRoleDigit); }

// The rectangle is copied because DrawText takes a modifiable one; -1 lets it measure the
// terminated text.
void DrawLabel(CDC& dc, const RECT& rect, const char16_t* text, COLORREF colour) {
    RECT r = rect;
    dc.SetTextColor(colour);
    dc.DrawText(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

// std::size counts the terminator, so the seven copied characters end the face name with its zero.
// The zeroed LOGFONTW leaves every other field at its default.
void CreateTahoma(CFont& font, int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"Tahoma";
    for (size_t i = 0; i < std::size(face); ++i) lf.lfFaceName[i] = face[i];
    font.CreateFontIndirect(&lf);
}

// The face bitmaps keep the design's 40 x 25 size at any scale, so they are made here once and
// Resize leaves them alone.
void KeypadPainter::Create(CWnd& window, const ViewGeometry& geometry) {
    m_window = &window;
    m_geometry = &geometry;
    CClientDC dc(&window);
    m_faceReleased.CreateCompatibleBitmap(&dc, 40, 25);
    m_facePressed.CreateCompatibleBitmap(&dc, 40, 25);
    MakeBuffers();
}

// The objects are emptied first so that MakeBuffers can create them again at the new size.
void KeypadPainter::Resize() {
    m_keyFont.DeleteObject();
    m_page25.DeleteObject();
    m_page35.DeleteObject();
    m_work.DeleteObject();
    MakeBuffers();
}

// Both page buffers cover the whole client area, which lets Paint copy with matching source and
// destination coordinates. The font height is the design's 14 scaled by the geometry.
void KeypadPainter::MakeBuffers() {
    CreateTahoma(m_keyFont, m_geometry->Length(14), FW_BOLD);
    CClientDC dc(m_window);
    RECT client;
    m_window->GetClientRect(&client);
    m_page25.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    m_page35.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    // The widest face (Enter) and a rounded edge's pixel more.
    m_work.CreateCompatibleBitmap(&dc, m_geometry->Length(85) + 1, m_geometry->Length(25) + 1);
}

// Scans in index order and returns the first key whose scaled rectangle holds the point, with the
// right and bottom edges excluded.
int KeypadPainter::KeyAt(int page, CPoint point) const {
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    for (int i = 0; i < keypad::KeyCount(page); ++i) {
        const RECT r = m_geometry->Rect(keypad::KeyRect(thirtyFive, i));
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
    }
    return -1;
}

// At the design's size a face is stretched whole, as the handheld does; a
// larger key keeps its outline, bevel and shadow at the scale's width and
// stretches only what lies between them.
void KeypadPainter::DrawFace(CDC& dc, CDC& faces, const RECT& target) const {
    const int w = target.right - target.left, h = target.bottom - target.top;
    // At factor 1 the whole 40 x 25 face is stretched in a single blit.
    if (m_geometry->Factor() == 1) {
        ::StretchBlt(dc, target.left, target.top, w, h, faces, 0, 0, 40, 25, SRCCOPY);
        return;
    }
    // This is a nine-part stretch. The source splits into 3 | 34 | 3 across and 3 | 19 | 3 down.
    // If Length(3) is 6, a target from 0 to 80 splits at 0, 6, 74, 80, so only the middle 34
    // columns stretch, to 68. Limiting border to half the width and height keeps the edges from
    // crossing on a small target.
    constexpr int kBorder = 3;
    const int border = std::min({m_geometry->Length(kBorder), w / 2, h / 2});
    const int fromX[4] = {0, kBorder, 40 - kBorder, 40}, fromY[4] = {0, kBorder, 25 - kBorder, 25};
    const int toX[4] = {int(target.left), int(target.left) + border, int(target.right) - border, int(target.right)};
    const int toY[4] = {int(target.top), int(target.top) + border, int(target.bottom) - border, int(target.bottom)};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            ::StretchBlt(dc, toX[column], toY[row], toX[column + 1] - toX[column], toY[row + 1] - toY[row], faces,
                         fromX[column], fromY[row], fromX[column + 1] - fromX[column], fromY[row + 1] - fromY[row],
                         SRCCOPY);
}

// Pages with the same key count share a buffer, so drawing one page replaces the other in it.
CBitmap& KeypadPainter::PageBuffer(int page) { return keypad::HasThirtyFiveKeys(page) ? m_page35 : m_page25; }

// Must follow Create, because it blits into the face bitmaps Create made. A face that fails to
// load leaves the previous face in place. Each selection is undone before the DCs go out of scope,
// so the bitmaps are free to be selected elsewhere.
void KeypadPainter::LoadSkin(SkinId skin) {
    m_skin = skin;
    const SkinLook look = LookOfSkin(skin);
    for (int i = 0; i < kSkinRoles; ++i) m_colours[i] = look.colours[i];
    CClientDC screen(m_window);
    CDC source, target;
    source.CreateCompatibleDC(&screen);
    target.CreateCompatibleDC(&screen);
    const UINT faces[2] = {look.releasedFace, look.pressedFace};
    CBitmap* copies[2] = {&m_faceReleased, &m_facePressed};
    for (int i = 0; i < 2; ++i) {
        CBitmap loaded;
        if (!loaded.LoadBitmap(faces[i])) continue;
        CBitmap* oldSource = source.SelectObject(&loaded);
        CBitmap* oldTarget = target.SelectObject(copies[i]);
        target.BitBlt(0, 0, 40, 25, &source, 0, 0, SRCCOPY);
        target.SelectObject(oldTarget);
        source.SelectObject(oldSource);
    }
}

// Fills the whole buffer with the background, then draws each face at its key's top-left in its
// FaceSize and centres the label in the class colour. Key 4 is skipped because Enter's face covers
// its cell. The old selections are restored so Paint can select the buffer again.
void KeypadPainter::DrawPage(int page) {
    if (!keypad::IsPage(page)) return;
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    CClientDC screen(m_window);
    CDC dc, faces;
    dc.CreateCompatibleDC(&screen);
    faces.CreateCompatibleDC(&screen);
    CBitmap* oldPage = dc.SelectObject(&PageBuffer(page));
    CBitmap* oldFace = faces.SelectObject(&m_faceReleased);
    CFont* oldFont = dc.SelectObject(&m_keyFont);
    dc.SetBkMode(TRANSPARENT);
    RECT client;
    m_window->GetClientRect(&client);
    dc.FillSolidRect(&client, m_colours[kRoleBackground]);
    for (int i = 0; i < keypad::KeyCount(page); ++i) {
        if (i == 4) continue;
        const RECT key = keypad::KeyRect(thirtyFive, i);
        const SIZE face = keypad::FaceSize(thirtyFive, i);
        DrawFace(dc, faces, m_geometry->Rect(RECT{key.left, key.top, key.left + face.cx, key.top + face.cy}));
        DrawLabel(dc, m_geometry->Rect(keypad::LabelRect(thirtyFive, i, Army())), keypad::Label(page, i),
                  m_colours[ReleasedRole(keypad::ClassOf(thirtyFive, i))]);
    }
    dc.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    dc.SelectObject(oldPage);
}

// The rectangle is recorded before drawing, and it is cleared on a miss, so the view can compare
// it with the key under the pen when the pen lifts.
void KeypadPainter::PressKeyAt(int page, CPoint point) {
    const int index = KeyAt(page, point);
    if (index < 0) {
        // A pen-down between keys forgets the key pressed before, so lifting
        // the pen on that key later does not make it act.
        m_pressedKey = RECT{0, 0, 0, 0};
        return;
    }
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    const RECT key = keypad::KeyRect(thirtyFive, index);
    m_pressedKey = m_geometry->Rect(key);
    // The face where the page has it, its edges rounded as there.
    const SIZE designFace = keypad::FaceSize(thirtyFive, index);
    const RECT placed = m_geometry->Rect(RECT{key.left, key.top, key.left + designFace.cx, key.top + designFace.cy});
    const SIZE face{placed.right - placed.left, placed.bottom - placed.top};

    CClientDC screen(m_window);
    CDC work, faces;
    work.CreateCompatibleDC(&screen);
    faces.CreateCompatibleDC(&screen);
    CBitmap* oldWork = work.SelectObject(&m_work);
    CBitmap* oldFace = faces.SelectObject(&m_facePressed);
    DrawFace(work, faces, RECT{0, 0, face.cx, face.cy});
    CFont* oldFont = work.SelectObject(&m_keyFont);
    work.SetBkMode(TRANSPARENT);
    // The label's place is given from the face's corner.
    RECT label = keypad::PressedLabelRect(thirtyFive, index, Army());
    ::OffsetRect(&label, key.left, key.top);
    label = m_geometry->Rect(label);
    ::OffsetRect(&label, -placed.left, -placed.top);
    DrawLabel(work, label, keypad::Label(page, index), m_colours[PressedRole(keypad::ClassOf(thirtyFive, index))]);
    // m_pressedKey and placed share the key's corner, so the pressed face lands exactly over the
    // page's face. Only the face's size is copied, not the whole touch area.
    screen.BitBlt(m_pressedKey.left, m_pressedKey.top, face.cx, face.cy, &work, 0, 0, SRCCOPY);
    work.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    work.SelectObject(oldWork);
}

// Copies from the buffer that matches the page's key count; the buffer holds whatever page of that
// size DrawPage painted last.
void KeypadPainter::Paint(CDC& dc, int page, const RECT& area) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&PageBuffer(page));
    dc.BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, &memory, area.left, area.top,
              SRCCOPY);
    memory.SelectObject(old);
}
