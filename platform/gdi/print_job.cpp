// The print job: closing the document keeps it at its path or takes it away.
#include "platform/gdi/print_job.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace gdi::detail {

PrintJob::~PrintJob() {
    if (inDoc) Close(false);
}

void PrintJob::Close(bool keep) {
    if (cr) {
        cairo_destroy(cr);
        cr = nullptr;
    }
    bool ok = true;
    if (pdf) {
        cairo_surface_finish(pdf);
        ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(pdf);
        pdf = nullptr;
    }
    if (fd >= 0) {
        ok = ::close(fd) == 0 && ok;
        fd = -1;
    }
    std::error_code ec;
    std::string tmp = path + ".part";
    if (keep && ok) {
        fs::rename(tmp, path, ec);
        written = !ec;
    } else {
        fs::remove(tmp, ec);
        // A name reserved for this job alone goes with it.
        if (reserved) fs::remove(path, ec);
    }
    inDoc = inPage = false;
}

}  // namespace gdi::detail
