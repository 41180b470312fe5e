// Printer DCs: pages drawn into a PDF file through cairo's PDF surface.
#include <cairo-pdf.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/text.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/kernel/device.h"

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

// "\My Documents\x.pdf" lies in the device root; "/tmp/x.pdf" is a host path;
// anything else is taken inside "\My Documents".
std::string ResolveOutput(std::u16string_view name) {
    std::string s = Utf16ToUtf8(name);
    if (s.empty()) return {};
    if (s[0] == '/') return s;
    std::string rel;
    for (char c : s) rel += c == '\\' ? '/' : c;
    while (!rel.empty() && rel[0] == '/') rel.erase(0, 1);
    // Never let a name climb out of the device.
    for (auto& part : fs::path(rel))
        if (part == "..") return {};
    if (s[0] == '\\') return (device::Root() / rel).string();
    return (device::Root() / "My Documents" / rel).string();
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
        const fs::path candidate = folder / (n == 1 ? stem + extension : stem + " " + std::to_string(n) + extension);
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
    return (device::Root() / "My Documents" / "Printout.pdf").string();
}

std::u16string PrintedDocumentPath(HDC hdc) {
    auto dc = detail::FindDc(hdc);
    if (!dc || !dc->print || dc->print->inDoc || !dc->print->written) return {};
    const fs::path path = fs::path(dc->print->path).lexically_normal();
    const fs::path root = device::Root().lexically_normal();
    const fs::path inside = path.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") return Utf8ToUtf16(path.string());
    std::u16string out;
    for (const fs::path& part : inside) out += u"\\" + Utf8ToUtf16(part.string());
    return out;
}

}  // namespace gdi

using namespace gdi::detail;

HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode) {
    auto isDisplay = [](LPCWSTR s) { return s && EqualNoCase(s, u"DISPLAY"); };
    if ((!driver && !device) || isDisplay(driver) || isDisplay(device)) {
        // A screen-sized DC of its own, for measuring and off-screen drawing.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, gdi::kScreenWidth, gdi::kScreenHeight);
        HDC dc = gdi::CreateSurfaceDC(s, POINT{0, 0}, RECT{0, 0, gdi::kScreenWidth, gdi::kScreenHeight});
        cairo_surface_destroy(s);
        if (dc) {
            RECT all{0, 0, gdi::kScreenWidth, gdi::kScreenHeight};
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
    job->widthPx = int(wmm / 25.4 * job->dpi + 0.5);
    job->heightPx = int(hmm / 25.4 * job->dpi + 0.5);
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
    if (path.empty()) {
        path = gdi::PrinterOutputPath();
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        if (path == (device::Root() / "My Documents" / "Printout.pdf").string()) {
            path = gdi::ReserveFreshPrintout(path);
            if (path.empty()) return SP_ERROR;
            fresh = true;
        }
    }
    job.path = path;
    job.reserved = fresh;
    job.written = false;
    // Written beside the target and renamed at the end, so a failed job
    // leaves any earlier document in place.
    job.pdf = cairo_pdf_surface_create((path + ".part").c_str(), job.widthPt, job.heightPt);
    if (cairo_surface_status(job.pdf) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(job.pdf);
        job.pdf = nullptr;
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

static bool Aborted(HDC hdc, PrintJob& job) {
    return job.abort && !job.abort(hdc, 0);
}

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
