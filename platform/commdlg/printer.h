// The device's one printer as the print dialogs offer it: a PDF printer
// (CreateDCW takes any device but "DISPLAY" as this printer) with its paper
// sizes, orientations and resolution, and the DEVMODE and DEVNAMES blocks
// the dialogs hand back.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/commdlg.h"

namespace commdlg {

constexpr char16_t kPrinterDriver[] = u"pdf";
constexpr char16_t kPrinterName[] = u"PDF Printer";
// The port the printer writes through: the printer's own output file.
constexpr char16_t kPrinterPort[] = u"PDF:";
constexpr short kPrinterDpi = 300;

struct Paper {
    short code;  // DMPAPER_
    const char16_t* name;
    int width, height;  // in hundredths of a millimetre
};
// The papers the printer takes, the first being its default.
const std::vector<Paper>& Papers();
const Paper& PaperOf(short code);  // the default for a code it does not know

// What the dialogs choose for the printer.
struct PrinterSetup {
    short paper = DMPAPER_A4;
    short orientation = DMORIENT_PORTRAIT;
    short copies = 1;
    std::u16string output = kPrinterPort;  // a file path, or the port for the printer's own file
};

// Reads a DEVMODEW block a program passes in (nothing when it is not one).
std::optional<PrinterSetup> ReadDevMode(HGLOBAL block);
// New blocks for the program, which frees them; null when memory runs out.
HGLOBAL MakeDevMode(const PrinterSetup& setup);
HGLOBAL MakeDevNames(const PrinterSetup& setup);
// The output name a DEVNAMES block gives; nothing when it is not one.
std::optional<std::u16string> ReadDevNamesOutput(HGLOBAL block);

// The paper in the margins' unit (thousandths of inches when `inches`, else
// hundredths of millimetres), turned for landscape.
POINT PaperSizeIn(const PrinterSetup& setup, bool inches);
// Whether the user's locale measures in inches (LOCALE_IMEASURE 1).
bool LocaleUsesInches();

}  // namespace commdlg
