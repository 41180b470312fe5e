// Skins: the keypad's nine colours and its two key faces, and the two
// controls that take their colours from outside (the base radio buttons
// follow the skin, the status line keeps a pale yellow of its own).
#pragma once
#include "calculator/view/parts/settings.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/dc.h"

// Colour roles, numbered as the keypad uses them.
enum SkinRole {
    kRoleBackground = 0,  // keypad background, radio button background
    kRoleDigit,           // released digit labels, radio button text
    kRoleOperator,
    kRoleEnter,
    kRoleTopRow,
    kRoleDigitPressed,
    kRoleOperatorPressed,
    kRoleEnterPressed,
    kRoleTopRowPressed,
    kSkinRoles
};

struct SkinLook {
    COLORREF colours[kSkinRoles];
    UINT releasedFace;  // bitmap resources, 40 x 25
    UINT pressedFace;
};

// The look of a skin number; any unknown number looks like Rubber except for
// grey top-row labels.
SkinLook LookOfSkin(SkinId skin);

// The status line's colours, the same in every skin.
constexpr COLORREF kStatusBackground = RGB(255, 255, 150);
constexpr COLORREF kStatusText = RGB(0, 0, 0);

// A control that paints itself in given text and background colours; it keeps
// one brush of its background and replaces it when the colour changes.
class CColouredBrush {
public:
    HBRUSH Brush(COLORREF colour);

private:
    CBrush m_brush;
    COLORREF m_colour = 0;
};

// The status line: black on pale yellow.
class CSkinEdit : public CEdit {
public:
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    CColouredBrush m_brush;
};

// The base radio buttons: the skin's background and digit colours, read
// from the colour table they are told to follow (the view's, which a skin
// change rewrites).
class CSkinRadioButton : public CButton {
public:
    void FollowColours(const COLORREF (*colours)[kSkinRoles]) { m_colours = colours; }
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    const COLORREF (*m_colours)[kSkinRoles] = nullptr;
    CColouredBrush m_brush;
};
