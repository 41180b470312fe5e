#include "calculator/view/parts/keypad_painter.h"

namespace {

int ReleasedRole(keypad::KeyClass c) {
    switch (c) {
        case keypad::KeyClass::Digit: return kRoleDigit;
        case keypad::KeyClass::Operator: return kRoleOperator;
        case keypad::KeyClass::Enter: return kRoleEnter;
        case keypad::KeyClass::TopRow: return kRoleTopRow;
    }
    return kRoleDigit;
}

int PressedRole(keypad::KeyClass c) { return ReleasedRole(c) + (kRoleDigitPressed - kRoleDigit); }

// The key index under a point on a page, or -1.
int KeyAt(int page, CPoint point) {
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    for (int i = 0; i < keypad::KeyCount(page); ++i) {
        const RECT r = keypad::KeyRect(thirtyFive, i);
        if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return i;
    }
    return -1;
}

void DrawLabel(CDC& dc, const RECT& rect, const char16_t* text, COLORREF colour) {
    RECT r = rect;
    dc.SetTextColor(colour);
    dc.DrawText(text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace

void CreateTahoma(CFont& font, int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = FF_SWISS;
    const char16_t face[] = u"Tahoma";
    for (size_t i = 0; i < std::size(face); ++i) lf.lfFaceName[i] = face[i];
    font.CreateFontIndirect(&lf);
}

void KeypadPainter::Create(CWnd& window) {
    m_window = &window;
    CreateTahoma(m_keyFont, 14, FW_BOLD);
    CClientDC dc(&window);
    RECT client;
    window.GetClientRect(&client);
    m_page25.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    m_page35.CreateCompatibleBitmap(&dc, client.right, client.bottom);
    m_faceReleased.CreateCompatibleBitmap(&dc, 40, 25);
    m_facePressed.CreateCompatibleBitmap(&dc, 40, 25);
    m_work.CreateCompatibleBitmap(&dc, 85, 25);
}

CBitmap& KeypadPainter::PageBuffer(int page) { return keypad::HasThirtyFiveKeys(page) ? m_page35 : m_page25; }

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
        ::StretchBlt(dc, key.left, key.top, face.cx, face.cy, faces, 0, 0, 40, 25, SRCCOPY);
        DrawLabel(dc, keypad::LabelRect(thirtyFive, i, Army()), keypad::Label(page, i),
                  m_colours[ReleasedRole(keypad::ClassOf(thirtyFive, i))]);
    }
    dc.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    dc.SelectObject(oldPage);
}

void KeypadPainter::PressKeyAt(int page, CPoint point) {
    const int index = KeyAt(page, point);
    if (index < 0) {
        // A pen-down between keys forgets the key pressed before, so lifting
        // the pen on that key later does not make it act.
        m_pressedKey = RECT{0, 0, 0, 0};
        return;
    }
    const bool thirtyFive = keypad::HasThirtyFiveKeys(page);
    m_pressedKey = keypad::KeyRect(thirtyFive, index);
    const SIZE face = keypad::FaceSize(thirtyFive, index);

    CClientDC screen(m_window);
    CDC work, faces;
    work.CreateCompatibleDC(&screen);
    faces.CreateCompatibleDC(&screen);
    CBitmap* oldWork = work.SelectObject(&m_work);
    CBitmap* oldFace = faces.SelectObject(&m_facePressed);
    ::StretchBlt(work, 0, 0, face.cx, face.cy, faces, 0, 0, 40, 25, SRCCOPY);
    CFont* oldFont = work.SelectObject(&m_keyFont);
    work.SetBkMode(TRANSPARENT);
    DrawLabel(work, keypad::PressedLabelRect(thirtyFive, index, Army()), keypad::Label(page, index),
              m_colours[PressedRole(keypad::ClassOf(thirtyFive, index))]);
    screen.BitBlt(m_pressedKey.left, m_pressedKey.top, face.cx, face.cy, &work, 0, 0, SRCCOPY);
    work.SelectObject(oldFont);
    faces.SelectObject(oldFace);
    work.SelectObject(oldWork);
}

void KeypadPainter::Paint(CDC& dc, int page, const RECT& area) {
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&PageBuffer(page));
    dc.BitBlt(area.left, area.top, area.right - area.left, area.bottom - area.top, &memory, area.left, area.top,
              SRCCOPY);
    memory.SelectObject(old);
}
