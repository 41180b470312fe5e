// Page Setup and Print over the device's PDF printer. Page Setup is also the
// handheld's print dialog: beside the paper, the orientation and the margins
// (in thousandths of inches or hundredths of millimetres, as the program or
// the locale measures) it offers the print range. Both hand back the
// printer's DEVMODE and DEVNAMES, replacing any the program passed in.
#include <algorithm>
#include <string>

#include "platform/base/text.h"
#include "platform/commdlg/dialogs.h"
#include "platform/commdlg/printer.h"
#include "platform/commdlg/res/commdlg_ids.h"
#include "platform/controls/control.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"

namespace commdlg {
namespace {

constexpr int kDefaultMarginInches = 1000;       // one inch
constexpr int kDefaultMarginMillimetres = 2500;  // 25 mm
constexpr int kMaxMargin = 99999;
constexpr int kMaxCopies = 999;

// A margin in its unit as a person reads it: inches with at least two
// decimals ("1.00", "0.625"), millimetres with at least one ("25.0", "19.05").
std::u16string MarginText(int value, bool inches) {
    // Both units use scale = 10 to the power maxDecimals, so every decimal place is written.
    // Trailing zeros are then trimmed down to the minimum: 625 in inches gives "625" and reads
    // "0.625"; 1000 gives "000", trimmed to "1.00"; 2500 in millimetres gives "00", trimmed to
    // "25.0".
    int scale = inches ? 1000 : 100, minDecimals = inches ? 2 : 1, maxDecimals = inches ? 3 : 2;
    WCHAR whole[16];
    wsprintfW(whole, u"%d", value / scale);
    std::u16string fraction;
    int rest = value % scale;
    // Each pass takes the next decimal digit from the remainder, working from tenths down to the
    // last place the unit holds.
    for (int d = 0, unit = scale / 10; d < maxDecimals; ++d, unit /= 10) {
        fraction.push_back(char16_t(u'0' + rest / unit));
        rest %= unit;
    }
    while (int(fraction.size()) > minDecimals && fraction.back() == u'0') fraction.pop_back();
    return std::u16string(whole) + u"." + fraction;
}

// Reads a margin typed in its unit ("1", "0.5", "12,7"); false for anything
// else, for more decimals than the unit holds and for values too large.
bool ParseMargin(const std::u16string& text, bool inches, int* out) {
    // The number is built as an integer of digits, ignoring where the separator falls. Spaces are
    // skipped anywhere, and only the first '.' or ',' counts as the separator. A second separator
    // reaches the digit test and is refused.
    int scale = inches ? 1000 : 100, maxDecimals = inches ? 3 : 2;
    int64_t value = 0;
    int decimals = -1, digits = 0;
    for (char16_t c : text) {
        if (c == u' ') continue;
        if ((c == u'.' || c == u',') && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < u'0' || c > u'9') return false;
        if (decimals >= 0 && ++decimals > maxDecimals) return false;
        value = value * 10 + (c - u'0');
        // This early bound on the raw digits keeps a long string from overflowing `value` before
        // the final range check.
        if (value > int64_t(kMaxMargin) * scale) return false;
        ++digits;
    }
    if (digits == 0) return false;
    // Pads the fraction out to maxDecimals places, then multiplies by scale and divides by ten
    // maxDecimals times. Because scale equals that power of ten, the two steps cancel. For
    // example, "0.5" in inches: 5 becomes 500, times 1000 is 500000, divided by 1000 is 500.
    // "12,7" in millimetres gives 1270.
    for (int d = std::max(decimals, 0); d < maxDecimals; ++d) value *= 10;
    value = value * scale;
    for (int d = 0; d < maxDecimals; ++d) value /= 10;
    if (value > kMaxMargin) return false;
    *out = int(value);
    return true;
}

// Replaces the DEVMODE and DEVNAMES blocks the program passed in (if any)
// by new ones for `setup`; false, with both left alone, when memory runs out.
bool GiveBackPrinter(const PrinterSetup& setup, HGLOBAL* modeSlot, HGLOBAL* namesSlot) {
    // The program's blocks are freed only after both new ones exist, so on failure its handles
    // stay valid and unchanged.
    HGLOBAL mode = MakeDevMode(setup), names = MakeDevNames(setup);
    if (!mode || !names) {
        if (mode) LocalFree(mode);
        if (names) LocalFree(names);
        user::commdlg::SetExtendedError(CDERR_MEMALLOCFAILURE);
        return false;
    }
    if (*modeSlot) LocalFree(*modeSlot);
    if (*namesSlot) LocalFree(*namesSlot);
    *modeSlot = mode;
    *namesSlot = names;
    return true;
}

// The trailing arrow marks the paper box as a button that opens a menu.
std::u16string PaperButtonText(const PrinterSetup& setup) {
    return std::u16string(PaperOf(setup.paper).name) + u" \u25BE";
}

void PickPaper(HWND dialog, PrinterSetup* setup) {
    std::vector<std::u16string> names;
    // Index 0 stays the highlighted entry when the current paper code is not in the list.
    int current = 0;
    for (size_t i = 0; i < Papers().size(); ++i) {
        names.push_back(Papers()[i].name);
        if (Papers()[i].code == setup->paper) current = int(i);
    }
    int chosen = PickFromMenu(GetDlgItem(dialog, IDC_PAPER), names, current);
    // A negative result leaves the paper and the button text as they were.
    if (chosen < 0) return;
    setup->paper = Papers()[size_t(chosen)].code;
    SetDlgItemTextW(dialog, IDC_PAPER, PaperButtonText(*setup).c_str());
}

void ShowPrinter(HWND dialog) { SetDlgItemTextW(dialog, IDC_PRINTER, kPrinterName); }

// Tells what is wrong and puts the focus on the box to mend.
void Keep(HWND dialog, UINT textId, int focus) {
    Tell(dialog, textId, {}, MB_OK | MB_ICONEXCLAMATION);
    HWND item = GetDlgItem(dialog, focus);
    SetFocus(item);
    // Selecting all of the box's text lets the next keystroke replace the bad value.
    SendMessageW(item, EM_SETSEL, 0, -1);
}

// ---- Page Setup ------------------------------------------------------------------------------

struct PageSetupState {
    LPPAGESETUPDLGW psd = nullptr;
    PrinterSetup setup;
    bool inches = false;
    RECT margins{};
    RECT minimum{};
};

PageSetupState ReadPageSetup(LPPAGESETUPDLGW psd) {
    PageSetupState s;
    s.psd = psd;
    s.setup = ReadDevMode(psd->hDevMode).value_or(PrinterSetup{});
    // An empty or missing output name keeps the default port from PrinterSetup.
    if (auto output = ReadDevNamesOutput(psd->hDevNames); output && !output->empty()) s.setup.output = *output;
    // The inches flag wins when a program sets both unit flags. Only when it sets neither does the
    // user's locale decide.
    if (psd->Flags & PSD_INTHOUSANDTHSOFINCHES) s.inches = true;
    else if (psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) s.inches = false;
    else s.inches = LocaleUsesInches();
    int margin = s.inches ? kDefaultMarginInches : kDefaultMarginMillimetres;
    // Without PSD_MARGINS, every side starts at one inch or 25 mm in the chosen unit. Margins the
    // program passes are taken as already being in that unit.
    s.margins = (psd->Flags & PSD_MARGINS) ? psd->rtMargin : RECT{margin, margin, margin, margin};
    // The minimum stays all zero unless the program supplies one, so any margin of zero or more
    // then passes ReadMargins.
    if (psd->Flags & PSD_MINMARGINS) s.minimum = psd->rtMinMargin;
    return s;
}

// The DEVMODE and DEVNAMES are replaced first, so a memory failure leaves `psd` untouched and
// returns FALSE.
BOOL GiveBackPageSetup(PageSetupState& s, bool selection) {
    LPPAGESETUPDLGW psd = s.psd;
    if (!GiveBackPrinter(s.setup, &psd->hDevMode, &psd->hDevNames)) return FALSE;
    psd->ptPaperSize = PaperSizeIn(s.setup, s.inches);
    psd->rtMargin = s.margins;
    psd->rtMinMargin = s.minimum;
    // Both unit flags are cleared and exactly one is set, which tells the program the unit its
    // paper size and margins come back in.
    psd->Flags &= ~(PSD_INTHOUSANDTHSOFINCHES | PSD_INHUNDREDTHSOFMILLIMETERS | PSD_SELECTION);
    psd->Flags |= s.inches ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS;
    if (selection) psd->Flags |= PSD_SELECTION;
    return TRUE;
}

constexpr int kMarginEdits[4] = {IDC_LEFT, IDC_TOP, IDC_RIGHT, IDC_BOTTOM};
constexpr int kMarginLabels[4] = {IDC_LEFT_LABEL, IDC_TOP_LABEL, IDC_RIGHT_LABEL, IDC_BOTTOM_LABEL};

// Indexes 0 to 3 map to left, top, right and bottom, matching kMarginEdits. Any other index gives
// bottom.
LONG& Side(RECT& r, int i) { return i == 0 ? r.left : i == 1 ? r.top : i == 2 ? r.right : r.bottom; }

// Reads the four margins; false (the dialog stays, on the wrong one) when
// one is not a number, below the printer's minimum, or they leave no paper.
bool ReadMargins(HWND dialog, PageSetupState& s, RECT* out) {
    RECT r{};
    // Boxes are checked in the order left, top, right, bottom, and the first bad one gets the
    // focus.
    for (int i = 0; i < 4; ++i) {
        int value = 0;
        if (!ParseMargin(controls::WindowText(GetDlgItem(dialog, kMarginEdits[i])), s.inches, &value) ||
            value < Side(s.minimum, i)) {
            Keep(dialog, IDS_BAD_MARGINS, kMarginEdits[i]);
            return false;
        }
        Side(r, i) = value;
    }
    // The paper size takes orientation into account, so PageSetupProc must store the orientation
    // before calling this. For example, portrait Letter in inches is 8500 wide, so left plus right
    // must stay below 8500.
    POINT paper = PaperSizeIn(s.setup, s.inches);
    if (r.left + r.right >= paper.x) return Keep(dialog, IDS_BAD_MARGINS, IDC_RIGHT), false;
    if (r.top + r.bottom >= paper.y) return Keep(dialog, IDS_BAD_MARGINS, IDC_BOTTOM), false;
    *out = r;
    return true;
}

BOOL CALLBACK PageSetupProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // DWL_USER holds zero until WM_INITDIALOG stores the state pointer. That is why the other
    // messages check `s`.
    auto* s = reinterpret_cast<PageSetupState*>(GetWindowLongW(hwnd, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            s = reinterpret_cast<PageSetupState*>(l);
            SetWindowLongW(hwnd, DWL_USER, l);
            DWORD flags = s->psd->Flags;
            FillWorkArea(hwnd);
            ShowPrinter(hwnd);
            SetDlgItemTextW(hwnd, IDC_PAPER, PaperButtonText(s->setup).c_str());
            EnableWindow(GetDlgItem(hwnd, IDC_PAPER), !(flags & PSD_DISABLEPAPER));
            CheckRadioButton(hwnd, IDC_PORTRAIT, IDC_LANDSCAPE,
                             s->setup.orientation == DMORIENT_LANDSCAPE ? IDC_LANDSCAPE : IDC_PORTRAIT);
            for (int id : {IDC_PORTRAIT, IDC_LANDSCAPE})
                EnableWindow(GetDlgItem(hwnd, id), !(flags & PSD_DISABLEORIENTATION));
            SetDlgItemTextW(hwnd, IDC_MARGIN_GROUP, LoadText(s->inches ? IDS_MARGINS_IN : IDS_MARGINS_MM).c_str());
            for (int i = 0; i < 4; ++i) {
                SetDlgItemTextW(hwnd, kMarginEdits[i], MarginText(int(Side(s->margins, i)), s->inches).c_str());
                EnableWindow(GetDlgItem(hwnd, kMarginEdits[i]), !(flags & PSD_DISABLEMARGINS));
                EnableWindow(GetDlgItem(hwnd, kMarginLabels[i]), !(flags & PSD_DISABLEMARGINS));
            }
            CheckRadioButton(hwnd, IDC_ALL, IDC_SELECTION, (flags & PSD_SELECTION) ? IDC_SELECTION : IDC_ALL);
            if (flags & PSD_DISABLEPRINTRANGE)
                for (int id : {IDC_RANGE_GROUP, IDC_ALL, IDC_SELECTION}) ShowWindow(GetDlgItem(hwnd, id), SW_HIDE);
            // The margins are what people come to change; Enter there is OK.
            if (!(flags & PSD_DISABLEMARGINS)) {
                FocusWhenShown(hwnd, GetDlgItem(hwnd, IDC_LEFT));
                return FALSE;
            }
            return TRUE;
        }
        case WM_COMMAND:
            // Commands that arrive before WM_INITDIALOG are ignored.
            if (!s) return FALSE;
            switch (LOWORD(w)) {
                case IDC_PAPER: PickPaper(hwnd, &s->setup); return TRUE;
                case IDOK: {
                    // When the margin boxes are disabled, the margins the dialog started with go
                    // back unchanged.
                    RECT margins = s->margins;
                    // The orientation is stored before the margins are read, because ReadMargins
                    // sizes the paper by it.
                    s->setup.orientation =
                        IsDlgButtonChecked(hwnd, IDC_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
                    // A bad margin keeps the dialog open. Keep has already pointed the user at the
                    // box to correct.
                    if (!(s->psd->Flags & PSD_DISABLEMARGINS) && !ReadMargins(hwnd, *s, &margins)) return TRUE;
                    s->margins = margins;
                    // A hidden print range always counts as "all", which clears PSD_SELECTION.
                    bool selection =
                        !(s->psd->Flags & PSD_DISABLEPRINTRANGE) && IsDlgButtonChecked(hwnd, IDC_SELECTION);
                    // The dialog's result is FALSE when handing back the printer blocks fails.
                    EndDialog(hwnd, GiveBackPageSetup(*s, selection));
                    return TRUE;
                }
                case IDCANCEL: EndDialog(hwnd, FALSE); return TRUE;
                default: return FALSE;
            }
        case WM_SETTINGCHANGE:
            // Only changes to the input panel or a settings reset make FillWorkArea run again.
            if (s && (w == SPI_SETSIPINFO || w == SETTINGCHANGE_RESET)) FillWorkArea(hwnd);
            return TRUE;
        default: return FALSE;
    }
}

// ---- Print ----------------------------------------------------------------------------------------

struct PrintState {
    LPPRINTDLGW pd = nullptr;
    PrinterSetup setup;
};

// The new DEVMODE and DEVNAMES are in `pd` before any device context is made. If CreateDCW fails,
// FALSE is returned with those blocks already replaced.
BOOL GiveBackPrint(PrintState& s) {
    LPPRINTDLGW pd = s.pd;
    if (!GiveBackPrinter(s.setup, &pd->hDevMode, &pd->hDevNames)) return FALSE;
    HGLOBAL mode = pd->hDevMode;
    // Cleared first, so hDC is null whenever no context was asked for.
    pd->hDC = nullptr;
    // Both PD_RETURNDC and PD_RETURNIC get a full CreateDCW context. The port passed to it is the
    // chosen output.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        auto* devmode = static_cast<const DEVMODEW*>(LocalLock(mode));
        pd->hDC = CreateDCW(kPrinterDriver, kPrinterName, s.setup.output.c_str(), devmode);
        LocalUnlock(mode);
        if (!pd->hDC) {
            user::commdlg::SetExtendedError(PDERR_PRINTERNOTFOUND);
            return FALSE;
        }
    }
    return TRUE;
}

bool ReadPrintChoices(HWND dialog, PrintState& s) {
    LPPRINTDLGW pd = s.pd;
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(dialog, IDC_COPIES, &ok, FALSE);
    // Copies must be a whole number from 1 to kMaxCopies. A blank or signed entry fails
    // GetDlgItemInt.
    if (!ok || copies < 1 || copies > UINT(kMaxCopies)) return Keep(dialog, IDS_BAD_COPIES, IDC_COPIES), false;
    // Selection is checked first, then the pages button. Otherwise all pages is chosen.
    DWORD range = IsDlgButtonChecked(dialog, IDC_SELECTION) ? PD_SELECTION
                  : IsDlgButtonChecked(dialog, IDC_PAGES)   ? PD_PAGENUMS
                                                            : PD_ALLPAGES;
    if (range == PD_PAGENUMS) {
        BOOL fromOk = FALSE, toOk = FALSE;
        UINT from = GetDlgItemInt(dialog, IDC_FROM, &fromOk, FALSE), to = GetDlgItemInt(dialog, IDC_TO, &toOk, FALSE);
        // For example, with pages 1 to 10, entering From 3 and To 12 fails on `to`. The focus goes
        // to To because From read well and is not below the minimum.
        if (!fromOk || !toOk || from < pd->nMinPage || to > pd->nMaxPage || from > to) {
            std::u16string text = LoadText(IDS_BAD_PAGES);
            WCHAR message[160];
            // The message resource takes the first and last allowed page as its two numbers.
            wsprintfW(message, text.c_str(), int(pd->nMinPage), int(pd->nMaxPage));
            WCHAR caption[64] = {};
            GetWindowTextW(dialog, caption, 64);
            MessageBoxW(dialog, message, caption, MB_OK | MB_ICONEXCLAMATION);
            SetFocus(GetDlgItem(dialog, fromOk && from >= pd->nMinPage ? IDC_TO : IDC_FROM));
            return false;
        }
        pd->nFromPage = WORD(from);
        pd->nToPage = WORD(to);
    }
    // PD_ALLPAGES is zero, so choosing all pages simply clears the selection and page-number
    // flags.
    pd->Flags = (pd->Flags & ~(PD_SELECTION | PD_PAGENUMS)) | range;
    pd->nCopies = WORD(copies);
    // Copies are also stored in the setup, so the DEVMODE handed back carries them.
    s.setup.copies = short(copies);
    return true;
}

BOOL CALLBACK PrintProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto* s = reinterpret_cast<PrintState*>(GetWindowLongW(hwnd, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            s = reinterpret_cast<PrintState*>(l);
            SetWindowLongW(hwnd, DWL_USER, l);
            LPPRINTDLGW pd = s->pd;
            FillWorkArea(hwnd);
            ShowPrinter(hwnd);
            int range = (pd->Flags & PD_SELECTION) ? IDC_SELECTION : (pd->Flags & PD_PAGENUMS) ? IDC_PAGES : IDC_ALL;
            CheckRadioButton(hwnd, IDC_ALL, IDC_PAGES, range);
            EnableWindow(GetDlgItem(hwnd, IDC_SELECTION), !(pd->Flags & PD_NOSELECTION));
            for (int id : {IDC_PAGES, IDC_FROM, IDC_TO})
                EnableWindow(GetDlgItem(hwnd, id), !(pd->Flags & PD_NOPAGENUMS));
            // A zero From or To page means the program left it unset, and the box shows the first
            // or last allowed page instead.
            SetDlgItemInt(hwnd, IDC_FROM, pd->nFromPage ? pd->nFromPage : pd->nMinPage, FALSE);
            SetDlgItemInt(hwnd, IDC_TO, pd->nToPage ? pd->nToPage : pd->nMaxPage, FALSE);
            // The DEVMODE's count is shown when the program asks for it or gives no count. Either
            // way it is clamped to 1 through kMaxCopies.
            int copies = (pd->Flags & PD_USEDEVMODECOPIES) || pd->nCopies == 0 ? s->setup.copies : pd->nCopies;
            SetDlgItemInt(hwnd, IDC_COPIES, UINT(std::clamp(copies, 1, kMaxCopies)), FALSE);
            FocusWhenShown(hwnd, GetDlgItem(hwnd, IDC_COPIES));
            return FALSE;
        }
        case WM_COMMAND:
            if (!s) return FALSE;
            switch (LOWORD(w)) {
                case IDOK:
                    if (ReadPrintChoices(hwnd, *s)) EndDialog(hwnd, GiveBackPrint(*s));
                    return TRUE;
                case IDCANCEL: EndDialog(hwnd, FALSE); return TRUE;
                case IDC_FROM:
                case IDC_TO:
                    // Typing a page number chooses the page range.
                    if (HIWORD(w) == EN_SETFOCUS) CheckRadioButton(hwnd, IDC_ALL, IDC_PAGES, IDC_PAGES);
                    return TRUE;
                default: return FALSE;
            }
        case WM_SETTINGCHANGE:
            if (s && (w == SPI_SETSIPINFO || w == SETTINGCHANGE_RESET)) FillWorkArea(hwnd);
            return TRUE;
        default: return FALSE;
    }
}

int RunDialog(UINT id, HWND owner, DLGPROC proc, void* state) {
    // DialogBoxParamW returns -1 when the dialog cannot be made. That case is recorded as
    // CDERR_DIALOGFAILURE.
    int result = DialogBoxParamW(Resources(), MAKEINTRESOURCEW(id), owner, proc, reinterpret_cast<LPARAM>(state));
    if (result < 0) user::commdlg::SetExtendedError(CDERR_DIALOGFAILURE);
    return result;
}

}  // namespace

BOOL PageSetupDialog(LPPAGESETUPDLGW psd, bool show) {
    PageSetupState s = ReadPageSetup(psd);
    // Without a dialog, the printer, paper size and margins go back as read. The program's own
    // PSD_SELECTION is kept.
    if (!show) return GiveBackPageSetup(s, psd->Flags & PSD_SELECTION);
    // Only an OK whose hand-back succeeded ends with TRUE. Cancel, a failed hand-back and -1 all
    // give FALSE.
    return RunDialog(IDD_PAGESETUP, psd->hwndOwner, PageSetupProc, &s) == TRUE ? TRUE : FALSE;
}

BOOL PrintDialog(LPPRINTDLGW pd, bool show) {
    PrintState s{pd, ReadDevMode(pd->hDevMode).value_or(PrinterSetup{})};
    if (auto output = ReadDevNamesOutput(pd->hDevNames); output && !output->empty()) s.setup.output = *output;
    // The program's nCopies overrides the DEVMODE's count unless PD_USEDEVMODECOPIES is set. It is
    // capped at kMaxCopies.
    if (pd->nCopies > 0 && !(pd->Flags & PD_USEDEVMODECOPIES))
        s.setup.copies = short(std::min<int>(pd->nCopies, kMaxCopies));
    if (!show) return GiveBackPrint(s);
    return RunDialog(IDD_PRINT, pd->hwndOwner, PrintProc, &s) == TRUE ? TRUE : FALSE;
}

}  // namespace commdlg
