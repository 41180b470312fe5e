// The common dialogs' entry points: Open and Save As, Page Setup and Print.
// The dialogs themselves live in platform/commdlg, which hands them to these
// entry points when a program links it; without them the calls return FALSE
// as a cancelled dialog would, with CDERR_DIALOGFAILURE.
//
// With the test hooks installed the hooks answer instead: the file dialogs
// as "filedialog" (text the title, detail the initial file name, flags 1 for
// save, 0 for open; OK with a path, or cancel), Page Setup as "pagesetup"
// and Print as "print" (OK 1 fills the printer's defaults without showing
// anything; unanswered means cancel).
#pragma once
#include "platform/gdi/gdi.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"

// ---- Open and Save As ----------------------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x00000001, OFN_OVERWRITEPROMPT = 0x00000002, OFN_HIDEREADONLY = 0x00000004,
                OFN_NOCHANGEDIR = 0x00000008, OFN_SHOWHELP = 0x00000010, OFN_ENABLEHOOK = 0x00000020,
                OFN_ENABLETEMPLATE = 0x00000040, OFN_ENABLETEMPLATEHANDLE = 0x00000080, OFN_NOVALIDATE = 0x00000100,
                OFN_ALLOWMULTISELECT = 0x00000200, OFN_EXTENSIONDIFFERENT = 0x00000400, OFN_PATHMUSTEXIST = 0x00000800,
                OFN_FILEMUSTEXIST = 0x00001000, OFN_CREATEPROMPT = 0x00002000, OFN_SHAREAWARE = 0x00004000,
                OFN_NOREADONLYRETURN = 0x00008000, OFN_NOTESTFILECREATE = 0x00010000, OFN_EXPLORER = 0x00080000,
                OFN_NODEREFERENCELINKS = 0x00100000;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;  // pairs of NUL-terminated texts, ended by an empty one
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;     // 1-based; in: the filter shown first, out: the one chosen
    LPWSTR lpstrFile;       // in: the initial name; out: the chosen path
    DWORD nMaxFile;         // characters in lpstrFile, with the NUL
    LPWSTR lpstrFileTitle;  // out: the chosen name without its folder (may be null)
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;     // out: where the name starts in lpstrFile
    WORD nFileExtension;  // out: where the extension starts (0 without one)
    LPCWSTR lpstrDefExt;  // added to a typed name without an extension
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
using OPENFILENAME = OPENFILENAMEW;
using LPOPENFILENAMEW = OPENFILENAMEW*;

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn);

// ---- Page Setup and Print -------------------------------------------------------------------------
// The printer's names, as offsets in characters from the start of this record.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
using LPDEVNAMES = DEVNAMES*;
constexpr WORD DN_DEFAULTPRN = 0x0001;

constexpr DWORD PSD_DEFAULTMINMARGINS = 0x00000000, PSD_INWININIINTLMEASURE = 0x00000000, PSD_MINMARGINS = 0x00000001,
                PSD_MARGINS = 0x00000002, PSD_INTHOUSANDTHSOFINCHES = 0x00000004,
                PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008, PSD_DISABLEMARGINS = 0x00000010,
                PSD_DISABLEPRINTER = 0x00000020, PSD_NOWARNING = 0x00000080, PSD_DISABLEORIENTATION = 0x00000100,
                PSD_DISABLEPAPER = 0x00000200, PSD_RETURNDEFAULT = 0x00000400, PSD_SHOWHELP = 0x00000800,
                PSD_ENABLEPAGESETUPHOOK = 0x00002000, PSD_ENABLEPAGESETUPTEMPLATE = 0x00008000,
                PSD_ENABLEPAGEPAINTHOOK = 0x00040000, PSD_DISABLEPAGEPAINTING = 0x00080000;
// The handheld's page setup is also its print dialog: it offers the print
// range, and the choice of the selection comes back as PSD_SELECTION.
constexpr DWORD PSD_DISABLEPRINTRANGE = 0x10000000, PSD_SELECTION = 0x20000000;

using LPPAGESETUPHOOK = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPPAGEPAINTHOOK = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct PAGESETUPDLGW {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;   // in: a DEVMODEW to start from (may be null); out: the chosen one
    HGLOBAL hDevNames;  // out: the printer's DEVNAMES
    DWORD Flags;
    POINT ptPaperSize;  // out: the paper, in the margins' unit
    RECT rtMinMargin;
    RECT rtMargin;  // PSD_MARGINS: in and out, in thousandths of inches or hundredths of millimetres
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPAGESETUPHOOK lpfnPageSetupHook;
    LPPAGEPAINTHOOK lpfnPagePaintHook;
    LPCWSTR lpPageSetupTemplateName;
    HGLOBAL hPageSetupTemplate;
};
using PAGESETUPDLG = PAGESETUPDLGW;
using LPPAGESETUPDLGW = PAGESETUPDLGW*;

constexpr DWORD PD_ALLPAGES = 0x00000000, PD_SELECTION = 0x00000001, PD_PAGENUMS = 0x00000002,
                PD_NOSELECTION = 0x00000004, PD_NOPAGENUMS = 0x00000008, PD_COLLATE = 0x00000010,
                PD_PRINTTOFILE = 0x00000020, PD_PRINTSETUP = 0x00000040, PD_NOWARNING = 0x00000080,
                PD_RETURNDC = 0x00000100, PD_RETURNIC = 0x00000200, PD_RETURNDEFAULT = 0x00000400,
                PD_SHOWHELP = 0x00000800, PD_USEDEVMODECOPIES = 0x00040000, PD_DISABLEPRINTTOFILE = 0x00080000,
                PD_HIDEPRINTTOFILE = 0x00100000;

using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGW {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;  // out with PD_RETURNDC: a printer device context (the program deletes it)
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCWSTR lpPrintTemplateName;
    LPCWSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
using PRINTDLG = PRINTDLGW;
using LPPRINTDLGW = PRINTDLGW*;

BOOL PageSetupDlgW(LPPAGESETUPDLGW psd);
BOOL PrintDlgW(LPPRINTDLGW pd);

// ---- Why a dialog returned FALSE (0 when it was cancelled) --------------------------------------
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF, CDERR_STRUCTSIZE = 0x0001, CDERR_INITIALIZATION = 0x0002,
                CDERR_NOTEMPLATE = 0x0003, CDERR_NOHINSTANCE = 0x0004, CDERR_MEMALLOCFAILURE = 0x0009,
                CDERR_NOHOOK = 0x000B, PDERR_SETUPFAILURE = 0x1001, PDERR_RETDEFFAILURE = 0x1009,
                PDERR_PRINTERNOTFOUND = 0x100B, FNERR_SUBCLASSFAILURE = 0x3001, FNERR_INVALIDFILENAME = 0x3002,
                FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

namespace user::commdlg {

// The real dialogs, handed over by platform/commdlg. `show` false: no window,
// the defaults only (a test hook answered OK, or PSD_RETURNDEFAULT /
// PD_RETURNDEFAULT).
struct Dialogs {
    BOOL (*file)(LPOPENFILENAMEW ofn, bool save) = nullptr;
    BOOL (*pageSetup)(LPPAGESETUPDLGW psd, bool show) = nullptr;
    BOOL (*print)(LPPRINTDLGW pd, bool show) = nullptr;
};
void SetDialogs(const Dialogs& dialogs);
// What CommDlgExtendedError gives until the next dialog.
void SetExtendedError(DWORD code);
// Writes a chosen path into the program's buffers (lpstrFile, the offsets,
// lpstrFileTitle, cut to fit); false, with FNERR_BUFFERTOOSMALL and nothing
// written, when the path does not fit lpstrFile.
bool GiveBackPath(LPOPENFILENAMEW ofn, const std::u16string& path);

}  // namespace user::commdlg
