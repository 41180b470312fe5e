/*
 * Maps each skin number to its nine colours and two key-face bitmaps by searching a fixed table in
 * order. A number with no row is built from the Rubber row with grey top-row labels. The two
 * coloured controls answer their reflected colour messages by setting text and background colours
 * on the device context. They hand back a brush from a CColouredBrush, which makes a new brush
 * only when the requested colour differs from the last one.
 */
#include "calculator/view/parts/skins.h"

#include "calculator/res/ids.h"

namespace {

struct SkinRow {
    SkinId skin;
    SkinLook look;
};

const SkinRow kSkins[] = {
    {SkinId::Army,
     {{RGB(86, 99, 84), RGB(71, 79, 63), RGB(71, 79, 63), RGB(71, 79, 63), RGB(71, 79, 63), RGB(90, 106, 73),
       RGB(255, 0, 255), RGB(255, 0, 0), RGB(50, 50, 50)},
      IDB_ARMY_RELEASED,
      IDB_ARMY_PRESSED}},
    {SkinId::Metal,
     {{RGB(169, 169, 169), RGB(50, 50, 50), RGB(128, 128, 255), RGB(255, 0, 0), RGB(50, 50, 250), RGB(50, 50, 50),
       RGB(128, 128, 255), RGB(255, 0, 0), RGB(50, 50, 250)},
      IDB_METAL_RELEASED,
      IDB_METAL_PRESSED}},
    {SkinId::BlackWhite,
     {{RGB(169, 169, 169), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0),
       RGB(0, 0, 0), RGB(0, 0, 0)},
      IDB_BW_RELEASED,
      IDB_BW_PRESSED}},
    {SkinId::Rubber,
     {{RGB(149, 149, 149), RGB(50, 50, 50), RGB(255, 255, 50), RGB(255, 0, 0), RGB(50, 50, 255), RGB(50, 50, 50),
       RGB(255, 255, 50), RGB(255, 0, 0), RGB(50, 50, 255)},
      IDB_RUBBER_RELEASED,
      IDB_RUBBER_PRESSED}},
};

}  // namespace

SkinLook LookOfSkin(SkinId skin) {
    for (const SkinRow& row : kSkins)
        if (row.skin == skin) return row.look;
    // kSkins[3] is the Rubber row, so reordering the table changes the fallback; skin 703, say,
    // matches no row and gets Rubber's colours with roles 4 and 8 set to RGB(100, 100, 100).
    SkinLook other = kSkins[3].look;
    other.colours[kRoleTopRow] = RGB(100, 100, 100);
    other.colours[kRoleTopRowPressed] = RGB(100, 100, 100);
    return other;
}

HBRUSH CColouredBrush::Brush(COLORREF colour) {
    // Also creates the brush on the first call, when there is no handle yet; it is kept as a
    // member because the control paints with the returned handle after this returns.
    if (!m_brush.GetSafeHandle() || colour != m_colour) {
        m_brush.DeleteObject();
        m_brush.CreateSolidBrush(colour);
        m_colour = colour;
    }
    return m_brush;
}

BEGIN_MESSAGE_MAP(CSkinEdit, CEdit)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH CSkinEdit::CtlColor(CDC* pDC, UINT) {
    pDC->SetTextColor(kStatusText);
    pDC->SetBkColor(kStatusBackground);
    return m_brush.Brush(kStatusBackground);
}

BEGIN_MESSAGE_MAP(CSkinRadioButton, CButton)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH CSkinRadioButton::CtlColor(CDC* pDC, UINT) {
    // Without FollowColours the button is black on Rubber's grey; following the view's table means
    // a rewritten table shows at the next repaint.
    const COLORREF text = m_colours ? (*m_colours)[kRoleDigit] : RGB(0, 0, 0);
    const COLORREF back = m_colours ? (*m_colours)[kRoleBackground] : RGB(149, 149, 149);
    pDC->SetTextColor(text);
    pDC->SetBkColor(back);
    return m_brush.Brush(back);
}
