// The status line: every report of the calculator shows in it for 2 seconds,
// a usage hint in a narrow box and an error in a wide one over the controls
// of the mode. Collapsed, it is a window of no size. It does not choose what
// is reported; the modes and the view do.
#pragma once
#include <string>

#include "calculator/view/parts/skins.h"
#include "calculator/view/parts/view_geometry.h"
#include "platform/classlib/wnd.h"

class StatusLine {
public:
    // The view's timer that ends a report.
    static constexpr UINT_PTR kTimer = 1;
    static constexpr UINT kShownMs = 2000;
    // The wide line's usual place and the lower one of conversion errors.
    static constexpr int kErrorY = 89, kConversionErrorY = 94;

    // `line` is the view's status edit; `owner` the view, which runs the
    // timer and calls Hide when it fires; `geometry` where the view lays the
    // calculator out (the places below are the design's).
    StatusLine(CSkinEdit& line, CWnd& owner, const ViewGeometry& geometry)
        : m_line(line), m_owner(owner), m_geometry(geometry) {}

    // A usage hint for 2 seconds in the narrow box.
    void ShowMessage(const std::u16string& text);
    // An error for 2 seconds in the wide box at `y`.
    void ShowError(const std::u16string& text, int y = kErrorY);
    // Collapses the line and empties it; what it covered is painted again.
    void Hide();

private:
    void Show(const std::u16string& text, const RECT& box);
    // Moves the line, repainting whatever its old place uncovers.
    void Place(const RECT& box);

    CSkinEdit& m_line;
    CWnd& m_owner;
    const ViewGeometry& m_geometry;
};
