// The printer behind a printer DC: a PDF document drawn through cairo.
#pragma once
#include <cairo.h>

#include <string>

#include "platform/gdi/gdi.h"

namespace gdi::detail {

struct PrintJob {
    int dpi = 300;
    int widthPx = 0;   // the page in printer pixels
    int heightPx = 0;
    double widthPt = 0;  // and in PDF points
    double heightPt = 0;
    std::string outputFromDc;  // CreateDCW's output name, when it names a file
    std::string path;          // the document being written
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;     // scaled so one unit is one printer pixel
    bool inDoc = false;
    bool inPage = false;
    int pages = 0;
    ABORTPROC abort = nullptr;
    ~PrintJob();
    void Close(bool keep);
};

struct Dc;
// The page's cairo context with the DC's clip set (after cairo_save), or null
// when no page is open; EndVector restores it.
cairo_t* BeginVector(Dc& dc);
void EndVector(Dc& dc);

// Paths and colours in a cairo context, in device units.
inline void SetSource(cairo_t* cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}
inline void AddRect(cairo_t* cr, const RECT& r) {
    cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

}  // namespace gdi::detail
