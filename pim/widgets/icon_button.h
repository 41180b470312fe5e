// CIconButton: the PIM programs' owner-drawn push button: an icon, an
// optional caption, four colours, hover tracking with the mouse capture and
// an optional background taken once from the parent's pixels. It reports a
// tap as an ordinary BN_CLICKED. The tasks build draws its caption in a bold
// "System" font beside a 17-pixel icon; the contacts build uses the
// context's font with a 16-pixel icon on the left.
#pragma once
#include "pim/widgets/pim_build.h"
#include "platform/classlib/controls.h"

class CIconButton : public CButton {
public:
    explicit CIconButton(PimBuild build);
    ~CIconButton() override;

    // The hot icon shows while hovered or pressed; a normal id of 0 makes it
    // serve in both states. Both come from the program's resources.
    void SetIcons(UINT hotId, UINT normalId);
    void SetFlat(BOOL flat);
    void ShowText(BOOL show);
    BOOL GetFlat() const { return m_flat; }
    BOOL IsTextShown() const { return m_showText; }
    BOOL IsHovered() const { return m_hovered; }
    BOOL IsDefault() const { return m_default; }
    void SetTransparent() { m_transparent = TRUE; }

    // Setters and resetters repaint only when `repaint` is exactly 1.
    void SetFaceColor(COLORREF c, BOOL repaint = 1);
    void SetTextColor(COLORREF c, BOOL repaint = 1);
    void SetHoverFaceColor(COLORREF c, BOOL repaint = 1);
    void SetHoverTextColor(COLORREF c, BOOL repaint = 1);
    void ResetFaceColor(BOOL repaint = 1);
    void ResetTextColor(BOOL repaint = 1);
    void ResetHoverFaceColor(BOOL repaint = 1);
    void ResetHoverTextColor(BOOL repaint = 1);
    COLORREF GetFaceColor() const { return m_face; }
    COLORREF GetTextColor() const { return m_text; }
    COLORREF GetHoverFaceColor() const { return m_hoverFace; }
    COLORREF GetHoverTextColor() const { return m_hoverText; }
    int IconWidth() const { return m_iconWidth; }
    int IconHeight() const { return m_iconHeight; }

    static LPCWSTR GetVersionText() { return u"2.5"; }
    static int GetVersionNumber() { return 25; }

    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(UINT flags, CPoint point);
    void OnKillFocus(CWnd* newWnd);
    LRESULT OnCaptureChanged(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void SetColour(COLORREF& field, COLORREF c, BOOL repaint);
    void DrawParentBackground(HDC dc);
    void DrawTasksFace(HDC dc, const RECT& item, bool pressed, bool lit);
    void DrawContactsFace(HDC dc, const RECT& item, bool pressed, bool lit);

    PimBuild m_build;
    BOOL m_showText = 1;
    BOOL m_flat = 1;
    BOOL m_hovered = 0;
    HICON m_hotIcon = nullptr;
    HICON m_normalIcon = nullptr;
    BYTE m_iconHeight = 0;
    BYTE m_iconWidth = 0;
    HDC m_backDC = nullptr;  // the parent's pixels under the button, taken at the first paint
    HBITMAP m_backBitmap = nullptr;
    HGDIOBJ m_prevBitmap = nullptr;
    BOOL m_transparent = 0;
    BOOL m_default = 0;
    COLORREF m_face;
    COLORREF m_text;
    COLORREF m_hoverFace;
    COLORREF m_hoverText;
};
