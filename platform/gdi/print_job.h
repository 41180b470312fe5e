// The print job behind a printer DC: the page's size, the PDF document being
// written through cairo and where it goes. The DC owns it; print.cpp opens,
// pages and ends it, and print_draw.cpp draws on its open page.
#pragma once
#include <cairo.h>

#include <string>

#include "platform/gdi/gdi.h"

namespace gdi::detail {

struct PrintJob {
    int dpi = 300;
    int widthPx = 0;  // the page in printer pixels
    int heightPx = 0;
    double widthPt = 0;  // and in PDF points
    double heightPt = 0;
    std::string outputFromDc;  // CreateDCW's output name, when it names a file
    std::string path;          // the document being written
    int fd = -1;               // path + ".part", which the PDF is written to
    cairo_surface_t* pdf = nullptr;
    cairo_t* cr = nullptr;  // scaled so one unit is one printer pixel
    bool inDoc = false;
    bool inPage = false;
    int pages = 0;
    bool reserved = false;  // path is a fresh printout name made for this job
    bool written = false;   // the last document was kept at path
    ABORTPROC abort = nullptr;
    ~PrintJob();
    void Close(bool keep);
};

}  // namespace gdi::detail
