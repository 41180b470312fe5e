// Printer DCs: pages drawn into a PDF file through cairo's PDF surface.
#include <cairo-pdf.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/text.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/print_job.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/save_file.h"

namespace fs = std::filesystem;

namespace gdi {
namespace {
std::mutex& SettingMutex() {
    static std::mutex m;
    return m;
}
std::string& Setting() {
    static std::string s;
    return s;
}

// The host path a document's output name leads to, through the device's
// path checks as every other write: a handheld path ("\My Documents\x.pdf"),
// a host path inside the device or a mapped folder, or a bare name, taken
// inside "\My Documents". Empty for a name that leaves them (".." above the
// root, a link out of its folder, the layer's own state, any other host
// path). A link at the name itself is not followed: the document replaces it.
std::string ResolveOutput(std::u16string_view name) {
    if (name.empty()) return {};
    std::u16string handheld;
    if (name[0] == u'/') handheld = device::HandheldPath(fs::path(Utf16ToUtf8(name)).lexically_normal());
    else if (name[0] == u'\\') handheld = name;
    else handheld = u"\\My Documents\\" + std::u16string(name);
    device::ResolvedPath r;
    if (handheld.empty() || !device::ResolvePath(handheld, &r, false) || r.isRoot) return {};
    return r.host.string();
}

// The printer's own file, where "\My Documents" is (it may be mapped).
std::string DefaultPrintout() {
    const fs::path folder = device::HostPath(u"\\My Documents");
    return folder.empty() ? std::string() : (folder / "Printout.pdf").string();
}

// Hands cairo's PDF bytes to the job's temporary file.
cairo_status_t WriteToJob(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = static_cast<detail::PrintJob*>(closure)->fd;
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= unsigned(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// The printer's own file when nothing names one: the first of
// "Printout.pdf", "Printout 2.pdf", ... that does not exist yet, reserved by
// creating it, so that no print overwrites an earlier one and two prints at
// once get different names.
std::string ReserveFreshPrintout(const fs::path& first) {
    const fs::path folder = first.parent_path();
    const std::string stem = first.stem().string(), extension = first.extension().string();
    std::error_code ec;
    fs::create_directories(folder, ec);
    constexpr int kMaxPrintouts = 9999;
    for (int n = 1; n <= kMaxPrintouts; ++n) {
        std::string name = stem;
        if (n > 1) name += " " + std::to_string(n);
        const fs::path candidate = folder / (name + extension);
        if (fs::exists(candidate.string() + ".part", ec)) continue;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {};
        }
        close(fd);
        return candidate.string();
    }
    return {};
}

}  // namespace

void SetPrinterOutputPath(const std::string& path) {
    std::lock_guard lock(SettingMutex());
    Setting() = path;
}

std::string PrinterOutputPath() {
    {
        std::lock_guard lock(SettingMutex());
        if (!Setting().empty()) return Setting();
    }
    if (const char* env = std::getenv("GDI_PRINTER_OUTPUT"); env && *env) return env;
    return DefaultPrintout();
}

std::u16string PrintedDocumentPath(HDC hdc) {
    auto dc = detail::FindDc(hdc);
    if (!dc || !dc->print || dc->print->inDoc || !dc->print->written) return {};
    const fs::path path = fs::path(dc->print->path).lexically_normal();
    const std::u16string handheld = device::HandheldPath(path);
    return handheld.empty() ? Utf8ToUtf16(path.string()) : handheld;
}

}  // namespace gdi

using namespace gdi::detail;

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode) {
    auto isDisplay = [](LPCWSTR s) { return s && EqualNoCase(s, u"DISPLAY"); };
    if ((!driver && !device) || isDisplay(driver) || isDisplay(device)) {
        // A screen-sized DC of its own, for measuring and off-screen drawing.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gdi::ScreenWidth(), gdi::ScreenHeight());
        HDC dc = gdi::CreateSurfaceDC(s, POINT{0, 0}, RECT{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()});
        cairo_surface_destroy(s);
        if (dc) {
            RECT all{0, 0, gdi::ScreenWidth(), gdi::ScreenHeight()};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        }
        return dc;
    }
    auto dc = std::make_shared<Dc>();
    dc->type = DcType::Printer;
    dc->st.pen = std::static_pointer_cast<Pen>(Stock(BLACK_PEN));
    dc->st.brush = std::static_pointer_cast<Brush>(Stock(WHITE_BRUSH));
    dc->st.font = std::static_pointer_cast<Font>(Stock(SYSTEM_FONT));
    auto job = std::make_unique<PrintJob>();
    // A4 at 300 dots per inch unless the mode says otherwise.
    double wmm = 210, hmm = 297;
    if (mode) {
        if ((mode->dmFields & DM_PAPERSIZE) && mode->dmPaperSize == DMPAPER_LETTER) wmm = 215.9, hmm = 279.4;
        if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality >= 72 && mode->dmPrintQuality <= 1200)
            job->dpi = mode->dmPrintQuality;
        else if ((mode->dmFields & DM_YRESOLUTION) && mode->dmYResolution >= 72 && mode->dmYResolution <= 1200)
            job->dpi = mode->dmYResolution;
        if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE) std::swap(wmm, hmm);
    }
    job->widthPt = wmm / 25.4 * 72;
    job->heightPt = hmm / 25.4 * 72;
    job->widthPx = int(std::lround(wmm / 25.4 * job->dpi));
    job->heightPx = int(std::lround(hmm / 25.4 * job->dpi));
    if (output) {
        std::u16string o(output);
        // Port names ("LPT1:", "FILE:") are not files.
        if (!o.empty() && o.back() != u':') job->outputFromDc = gdi::ResolveOutput(o);
    }
    dc->print = std::move(job);
    return reinterpret_cast<HDC>(Register(dc));
}

int SetAbortProc(HDC hdc, ABORTPROC proc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print) return SP_ERROR;
    dc->print->abort = proc;
    return 1;
}

int StartDocW(HDC hdc, const DOCINFOW* doc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print || dc->print->inDoc) return SP_ERROR;
    PrintJob& job = *dc->print;
    std::string path;
    if (doc && doc->lpszOutput && doc->lpszOutput[0]) path = gdi::ResolveOutput(doc->lpszOutput);
    if (path.empty()) path = job.outputFromDc;
    bool fresh = false;
    std::error_code ec;
    if (path.empty()) {
        path = gdi::PrinterOutputPath();
        if (path.empty()) return SP_ERROR;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (path == gdi::DefaultPrintout()) {
            path = gdi::ReserveFreshPrintout(path);
            if (path.empty()) return SP_ERROR;
            fresh = true;
        }
    }
    job.path = path;
    job.reserved = fresh;
    job.written = false;
    // Written beside the target and renamed at the end, so a failed job
    // leaves any earlier document in place; the temporary is made new, so
    // nothing planted at its name is written through.
    job.fd = files::CreateHostSaveTemporary(path + ".part", 0644);
    if (job.fd < 0) {
        if (fresh) fs::remove(path, ec);
        return SP_ERROR;
    }
    job.pdf = cairo_pdf_surface_create_for_stream(gdi::WriteToJob, &job, job.widthPt, job.heightPt);
    if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) {
        job.Close(false);
        return SP_ERROR;
    }
    if (doc && doc->lpszDocName)
        cairo_pdf_surface_set_metadata(job.pdf, CAIRO_PDF_METADATA_TITLE, Utf16ToUtf8(doc->lpszDocName).c_str());
    job.cr = cairo_create(job.pdf);
    cairo_scale(job.cr, 72.0 / job.dpi, 72.0 / job.dpi);
    cairo_set_antialias(job.cr, CAIRO_ANTIALIAS_NONE);
    job.inDoc = true;
    job.pages = 0;
    static std::atomic<int> jobs{0};
    return ++jobs;
}

static bool Aborted(HDC hdc, PrintJob& job) { return job.abort && !job.abort(hdc, 0); }

int StartPage(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print || !dc->print->inDoc || dc->print->inPage) return SP_ERROR;
    if (Aborted(hdc, *dc->print)) {
        dc->print->Close(false);
        return SP_APPABORT;
    }
    dc->print->inPage = true;
    return 1;
}

int EndPage(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print || !dc->print->inPage) return SP_ERROR;
    PrintJob& job = *dc->print;
    cairo_show_page(job.cr);
    job.inPage = false;
    ++job.pages;
    // The page state starts afresh, as on a new sheet of paper.
    if (Aborted(hdc, job)) {
        job.Close(false);
        return SP_APPABORT;
    }
    return 1;
}

int EndDoc(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print || !dc->print->inDoc) return SP_ERROR;
    PrintJob& job = *dc->print;
    if (job.inPage) EndPage(hdc);
    if (!job.inDoc) return SP_ERROR;
    bool ok = job.pdf && cairo_surface_status(job.pdf) == CAIRO_STATUS_SUCCESS;
    job.Close(ok);
    std::error_code ec;
    return ok && fs::exists(job.path, ec) ? 1 : SP_ERROR;
}

int AbortDoc(HDC hdc) {
    auto dc = FindDc(hdc);
    if (!dc || !dc->print) return SP_ERROR;
    if (dc->print->inDoc) dc->print->Close(false);
    return 1;
}
