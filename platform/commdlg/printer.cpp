/*
 * Converts between the program's DEVMODE and DEVNAMES blocks and the PrinterSetup the dialogs
 * edit, and gives the printer's paper list and sizes. ReadDevMode and ReadDevNamesOutput take
 * apart blocks a program passes in, refusing ones too small to hold their record. MakeDevMode and
 * MakeDevNames build replacements from a setup. PaperSizeIn turns paper dimensions into the unit
 * the page margins use.
 */
#include "platform/commdlg/printer.h"

#include <algorithm>
#include <cstring>

#include "platform/base/text.h"
#include "platform/kernel/locale.h"
#include "platform/kernel/memory.h"

namespace commdlg {
namespace {

// Longest output name kept, in UTF-16 units, when writing a DEVNAMES block.
constexpr size_t kMaxOutput = 259;

}  // namespace

const std::vector<Paper>& Papers() {
    static const std::vector<Paper> papers = {
        {DMPAPER_A4, u"A4 (210 x 297 mm)", 21000, 29700},
        {DMPAPER_LETTER, u"Letter (8.5 x 11 in)", 21590, 27940},
    };
    return papers;
}

const Paper& PaperOf(short code) {
    for (const Paper& p : Papers())
        if (p.code == code) return p;
    // Any unknown code falls back to the first paper, A4.
    return Papers().front();
}

std::optional<PrinterSetup> ReadDevMode(HGLOBAL block) {
    if (!block) return std::nullopt;
    SIZE_T size = LocalSize(block);
    if (size < sizeof(DEVMODEW)) return std::nullopt;
    auto* mode = static_cast<const DEVMODEW*>(LocalLock(block));
    if (!mode) return std::nullopt;
    PrinterSetup s;
    // Paper codes the printer does not take become the default paper. Any orientation other than
    // landscape reads as portrait.
    if (mode->dmFields & DM_PAPERSIZE) s.paper = PaperOf(mode->dmPaperSize).code;
    if ((mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE)
        s.orientation = DMORIENT_LANDSCAPE;
    if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 0) s.copies = std::min<short>(mode->dmCopies, 999);
    LocalUnlock(block);
    return s;
}

HGLOBAL MakeDevMode(const PrinterSetup& setup) {
    // LHND zero-fills the block, so every field not set below stays zero.
    HGLOBAL block = LocalAlloc(LHND, sizeof(DEVMODEW));
    auto* mode = static_cast<DEVMODEW*>(LocalLock(block));
    if (!mode) return nullptr;
    lstrcpynW(mode->dmDeviceName, kPrinterName, CCHDEVICENAME);
    mode->dmSpecVersion = 0x0400;
    mode->dmSize = WORD(sizeof(DEVMODEW));
    mode->dmFields =
        DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY | DM_YRESOLUTION;
    const Paper& p = PaperOf(setup.paper);
    mode->dmOrientation = setup.orientation;
    mode->dmPaperSize = p.code;
    // From hundredths to tenths of a millimetre: A4's 21000 becomes 2100.
    mode->dmPaperWidth = short(p.width / 10);  // tenths of a millimetre
    mode->dmPaperLength = short(p.height / 10);
    mode->dmScale = 100;
    mode->dmCopies = std::max<short>(1, setup.copies);
    mode->dmPrintQuality = kPrinterDpi;
    mode->dmYResolution = kPrinterDpi;
    mode->dmColor = 2;  // colour
    LocalUnlock(block);
    return block;
}

HGLOBAL MakeDevNames(const PrinterSetup& setup) {
    std::u16string output = setup.output.empty() ? std::u16string(kPrinterPort) : setup.output.substr(0, kMaxOutput);
    // The record, then the three names each ended by a NUL.
    constexpr size_t kHead = sizeof(DEVNAMES) / sizeof(char16_t);
    size_t driver = kHead, device = driver + wcslen(kPrinterDriver) + 1, port = device + wcslen(kPrinterName) + 1;
    size_t units = port + output.size() + 1;
    HGLOBAL block = LocalAlloc(LHND, units * sizeof(char16_t));
    auto* names = static_cast<char16_t*>(LocalLock(block));
    if (!names) return nullptr;
    DEVNAMES head{WORD(driver), WORD(device), WORD(port), DN_DEFAULTPRN};
    std::memcpy(names, &head, sizeof head);
    std::memcpy(names + driver, kPrinterDriver, (wcslen(kPrinterDriver) + 1) * sizeof(char16_t));
    std::memcpy(names + device, kPrinterName, (wcslen(kPrinterName) + 1) * sizeof(char16_t));
    std::memcpy(names + port, output.c_str(), (output.size() + 1) * sizeof(char16_t));
    LocalUnlock(block);
    return block;
}

std::optional<std::u16string> ReadDevNamesOutput(HGLOBAL block) {
    if (!block) return std::nullopt;
    SIZE_T bytes = LocalSize(block);
    if (bytes < sizeof(DEVNAMES)) return std::nullopt;
    auto* names = static_cast<const char16_t*>(LocalLock(block));
    if (!names) return std::nullopt;
    DEVNAMES head;
    std::memcpy(&head, names, sizeof head);
    size_t units = bytes / sizeof(char16_t);
    std::optional<std::u16string> out;
    // An output offset past the block's end gives no name. Otherwise reading stops at the first
    // NUL or the end of the block.
    if (head.wOutputOffset < units) {
        std::u16string s;
        for (size_t i = head.wOutputOffset; i < units && names[i] && s.size() <= kMaxOutput; ++i) s.push_back(names[i]);
        out = s;
    }
    LocalUnlock(block);
    return out;
}

POINT PaperSizeIn(const PrinterSetup& setup, bool inches) {
    const Paper& p = PaperOf(setup.paper);
    int w = p.width, h = p.height;
    if (setup.orientation == DMORIENT_LANDSCAPE) std::swap(w, h);
    // Letter's 21590 gives (21590000 + 1270) / 2540 = 8500. A4's 21000 gives 8268.
    if (inches) {
        // Hundredths of a millimetre to thousandths of an inch, rounded.
        w = int((int64_t(w) * 1000 + 1270) / 2540);
        h = int((int64_t(h) * 1000 + 1270) / 2540);
    }
    return POINT{w, h};
}

bool LocaleUsesInches() {
    WCHAR buf[4] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, buf, 4);
    // LOCALE_IMEASURE is "1" for the U.S. system and "0" for metric. A failed call leaves the
    // buffer zeroed and reads as metric.
    return buf[0] == u'1';
}

}  // namespace commdlg
