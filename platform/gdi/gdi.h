// Drawing: device contexts, pens, brushes, fonts, bitmaps, regions, text and
// printing, with the names, structures and constants the programs use.
// Pixel rules: right and bottom edges are exclusive, one-pixel pens are exact
// and shapes are never antialiased; text is antialiased in grey levels.
#pragma once
#include "platform/base/types.h"
#include "platform/gdi/geometry.h"
#include "platform/kernel/resource.h"

// Opaque handles, each its own type so they cannot be mixed up.
struct HDC__;
struct HPEN__;
struct HBRUSH__;
struct HFONT__;
struct HBITMAP__;
struct HRGN__;
struct HICON__;
// HGDIOBJ below is void*, so any of these handles converts to it without a cast, but turning an
// HGDIOBJ back into an HPEN or HBRUSH needs an explicit cast; HCURSOR is HICON itself, so cursors
// and icons are interchangeable.
struct HPALETTE__;
using HDC = HDC__*;
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HICON = HICON__*;
using HCURSOR = HICON;
using HPALETTE = HPALETTE__*;
using HGDIOBJ = void*;

#ifndef MAKEINTRESOURCEW
// An ID is told from a name by the pointer value alone: any value with no bits above the low 16
// counts as an integer resource, so a real string at such a low address would be misread as an ID.
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
// The WORD cast keeps only the low 16 bits, so the result always passes IS_INTRESOURCE: 32512
// stays 32512, while 70000 wraps to 4464.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
// Only the wide form exists, so a resource name is an LPWSTR either way.
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#endif

// ---------------------------------------------------------------- structures

struct RGBQUAD {
    // Blue comes first and red third in memory; the fourth byte rounds each entry up to four
    // bytes.
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // positive: rows stored bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// The colour table (or the three masks of BI_BITFIELDS) follows the header;
// callers allocate room for as many entries as they pass.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Declared with one entry, so a table of n colours needs sizeof(BITMAPINFOHEADER) plus n times
    // sizeof(RGBQUAD) bytes; for 256 entries that is the header plus 1024 bytes, indexed past the
    // declared bound.
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

#define LF_FACESIZE 32
struct LOGFONTW {
    LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    // On the FW_ scale below: 400 is FW_NORMAL and 700 is FW_BOLD.
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    // Packs a pitch (DEFAULT_, FIXED_ or VARIABLE_PITCH, 0 to 2) with an FF_ family (multiples of
    // 0x10), so FIXED_PITCH | FF_MODERN is 0x31.
    BYTE lfPitchAndFamily;
    // A fixed buffer of LF_FACESIZE (32) WCHARs; a longer family name cannot be stored whole.
    WCHAR lfFaceName[LF_FACESIZE];
};
using LOGFONT = LOGFONTW;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    // The TMPF_ bits (0x01 to 0x04) and the FF_ families (multiples of 0x10) do not overlap, so
    // both fit in this one byte.
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
using TEXTMETRIC = TEXTMETRICW;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Pointer-sized, so it can carry a pointer or handle as well as a number.
    ULONG_PTR lbHatch;
};

struct DOCINFOW {
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;  // host or device path of the PDF to write; null: the printer's setting
    LPCWSTR lpszDatatype;
    DWORD fwType;
};
using DOCINFO = DOCINFOW;

#define CCHDEVICENAME 32
#define CCHFORMNAME 32
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    // A set of the DM_ bits below; for example DM_ORIENTATION | DM_COPIES is 0x101.
    DWORD dmFields;
    // DMORIENT_PORTRAIT 1 or DMORIENT_LANDSCAPE 2.
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength;  // tenths of a millimetre
    // In the same tenths of a millimetre as dmPaperLength: 210 mm is 2100.
    short dmPaperWidth;
    short dmScale;
    short dmCopies;
    short dmDefaultSource;
    short dmPrintQuality;  // dots per inch when positive
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
};
using DEVMODE = DEVMODEW;

// ------------------------------------------------------------------ constants

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Object types (GetCurrentObject, GetObjectType)
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

// Pens
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Brushes
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_PATTERN 3
#define BS_DIBPATTERN 5
#define BS_DIBPATTERNPT 6

// Background modes
#define TRANSPARENT 1
#define OPAQUE 2

// Binary raster operations (SetROP2)
#define R2_BLACK 1
// The sixteen R2_ codes run 1 to 16 without gaps; each is a whole code, not a bit to combine.
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Ternary raster operations (BitBlt, StretchBlt, PatBlt)
#define SRCCOPY 0x00CC0020u
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
#define PATPAINT 0x00FB0A09u
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

// Polygon fill modes
#define ALTERNATE 1
#define WINDING 2

// Text alignment
#define TA_NOUPDATECP 0
// TA_UPDATECP is bit 1 and TA_NOUPDATECP is its absence, so test the bit rather than compare with
// TA_NOUPDATECP.
#define TA_UPDATECP 1
// TA_LEFT and TA_TOP are 0, so they are the case where no bit is set and cannot be tested with &.
#define TA_LEFT 0
#define TA_RIGHT 2
// TA_CENTER 6 contains the TA_RIGHT bit (6 & 2 is 2), so read the horizontal part as align & 6 and
// compare it with 0, 2 or 6; testing & TA_RIGHT would also match centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
// TA_BASELINE 24 contains the TA_BOTTOM bit (24 & 8 is 8), so read the vertical part as align & 24
// and compare it with 0, 8 or 24.
#define TA_BASELINE 24

// ExtTextOutW options
#define ETO_OPAQUE 0x0002
// Separate bits in ExtTextOutW's options; either may be set with or without the other.
#define ETO_CLIPPED 0x0004

// DrawTextW format
#define DT_TOP 0x00000000
// DT_TOP and DT_LEFT are 0: they are what remains when no vertical or horizontal flag is set, and
// cannot be tested with &.
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
// Each remaining DT_ value is a single bit, so formats combine with |: DT_CENTER | DT_VCENTER |
// DT_SINGLELINE is 0x25.
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_END_ELLIPSIS 0x00008000

// Fonts
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define HANGEUL_CHARSET 129
#define HANGUL_CHARSET 129
#define RUSSIAN_CHARSET 204
#define OEM_CHARSET 255
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Device capabilities
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
// Despite the DT_ prefix these belong with the device-capability values, not the DrawTextW format:
// DT_RASDISPLAY 1 equals DT_CENTER and DT_RASPRINTER 2 equals DT_RIGHT.
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define RC_BITBLT 1
// Separate bits, so a capability set is tested with &: RC_BITBLT | RC_STRETCHBLT is 0x801.
#define RC_STRETCHBLT 0x0800

// Regions
#define ERROR 0
// The RGN_ modes (1 to 5) overlap these results numerically, so a mode where a result belongs is
// not caught: RGN_AND and NULLREGION are both 1, and RGN_ERROR is the same 0 as ERROR.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Bitmaps
#define BI_RGB 0
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
// Values for LoadImageW's type argument.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
// LR_DEFAULTCOLOR is 0, the absence of the other LR_ bits, which combine with |: LR_LOADFROMFILE |
// LR_DEFAULTSIZE is 0x50.
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
// DI_NORMAL 3 is DI_MASK | DI_IMAGE.
#define DI_NORMAL 0x0003
// These are integer IDs from 32512 to 32516, so IS_INTRESOURCE holds for each; the _WARNING,
// _ERROR and _INFORMATION names below reuse three of them.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

// DrawEdge
#define BDR_RAISEDOUTER 0x0001
#define BDR_SUNKENOUTER 0x0002
#define BDR_RAISEDINNER 0x0004
#define BDR_SUNKENINNER 0x0008
// BDR_OUTER 3 sets both outer bits, raised and sunken, and BDR_INNER 0xc both inner bits;
// BDR_RAISED 5 is raised outer plus raised inner, BDR_SUNKEN 0xa the two sunken bits.
#define BDR_OUTER 0x0003
#define BDR_INNER 0x000c
#define BDR_RAISED 0x0005
#define BDR_SUNKEN 0x000a
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
// EDGE_ETCHED is 2 | 4 = 6 (sunken outer, raised inner), and EDGE_BUMP is 1 | 8 = 9.
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001
#define BF_TOP 0x0002
#define BF_RIGHT 0x0004
#define BF_BOTTOM 0x0008
#define BF_TOPLEFT (BF_TOP | BF_LEFT)
#define BF_TOPRIGHT (BF_TOP | BF_RIGHT)
#define BF_BOTTOMLEFT (BF_BOTTOM | BF_LEFT)
#define BF_BOTTOMRIGHT (BF_BOTTOM | BF_RIGHT)
// BF_RECT is 0xF, all four sides; the modifiers from BF_MIDDLE 0x800 up lie above the side bits
// and combine with them.
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800
#define BF_SOFT 0x1000
#define BF_ADJUST 0x2000
#define BF_FLAT 0x4000
#define BF_MONO 0x8000

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_STATIC 25
#define COLOR_STATICTEXT 26
// Aliases share the index, so COLOR_3DFACE and COLOR_BTNFACE are both 15 and name one colour.
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
// Some callers pass the index with this flag set; it is accepted and ignored.
#define SYS_COLOR_INDEX_FLAG 0x40000000

// Printing
#define SP_ERROR (-1)
// The SP_ codes run from -1 to -4, all negative.
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_COLOR 0x00000800
#define DM_PRINTQUALITY 0x00000400
#define DM_YRESOLUTION 0x00002000
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_A4 9

// CLR_INVALID and GDI_ERROR are the same all-ones value, 0xFFFFFFFF.
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
// A pointer with every bit set, made from -1 through intptr_t, so it is never null and a !handle
// test does not catch it.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

using ABORTPROC = BOOL (*)(HDC, int);
using FONTENUMPROCW = int (*)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);

// ---------------------------------------------------------- device contexts

HDC CreateCompatibleDC(HDC hdc);
// "DISPLAY" (or null names) gives a screen-compatible DC over its own surface;
// any other device is the PDF printer.
HDC CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const DEVMODEW* mode);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// For example, -1 goes back to the state stored by the most recent SaveDC.
BOOL RestoreDC(HDC hdc, int saved);  // saved < 0: relative to the current level
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
BOOL DeleteObject(HGDIOBJ obj);
int GetObjectW(HGDIOBJ obj, int cbBuffer, LPVOID out);
#define GetObject GetObjectW
DWORD GetObjectType(HGDIOBJ obj);
// Takes the stock numbers above: 0 to 8, 13 or 17.
HGDIOBJ GetStockObject(int index);
int GetDeviceCaps(HDC hdc, int index);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetROP2(HDC hdc, int rop2);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out);
BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
BOOL GetCurrentPositionEx(HDC hdc, LPPOINT out);

// ------------------------------------------------------------------- objects

HPEN CreatePen(int style, int width, COLORREF colour);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HFONT CreateFontIndirectW(const LOGFONTW* lf);
#define CreateFontIndirect CreateFontIndirectW
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);

// Under the exclusive-edge rule, CreateRectRgn(0, 0, 10, 10) covers pixels 0 to 9 on each axis.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rc);
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rc);
int GetRgnBox(HRGN rgn, LPRECT out);
int OffsetRgn(HRGN rgn, int dx, int dy);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);

// Bitmaps and icons from resources (PNG bytes) or files (LR_LOADFROMFILE).
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
#define LoadBitmap LoadBitmapW
#define LoadImage LoadImageW
#define LoadIcon LoadIconW

// -------------------------------------------------------------------- clipping

int SelectClipRgn(HDC hdc, HRGN rgn);  // region in device units; null removes the clip
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int GetClipBox(HDC hdc, LPRECT out);
int GetClipRgn(HDC hdc, HRGN rgn);

// --------------------------------------------------------------------- drawing

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
// With exclusive edges, Rectangle(hdc, 0, 0, 4, 3) covers columns 0 to 3 and rows 0 to 2.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
// The +1 keeps COLOR_SCROLLBAR, index 0, from becoming a null brush: COLOR_WINDOW 5 is passed as
// 6.
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush);  // brush may be (HBRUSH)(COLOR_x + 1)
int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush);
BOOL InvertRect(HDC hdc, const RECT* rc);
BOOL DrawFocusRect(HDC hdc, const RECT* rc);
BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags);
// rop takes one of the ternary codes above.
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys, int ws, int hs, DWORD rop);
// src is a device context or a bitmap; pixels of `transparent` are skipped.
BOOL TransparentImage(HDC dst, int x, int y, int width, int height, HANDLE src, int xs, int ys, int ws, int hs,
                      COLORREF transparent);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour);
COLORREF GetPixel(HDC hdc, int x, int y);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);

// ------------------------------------------------------------------------ text

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const int* dx);
int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format);  // count -1: NUL-terminated
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, LPSIZE size);
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* dx, LPSIZE size);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm);
int GetTextFaceW(HDC hdc, int count, LPWSTR face);
int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM param);
#define ExtTextOut ExtTextOutW
#define DrawText DrawTextW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define GetTextExtentExPoint GetTextExtentExPointW
#define GetTextMetrics GetTextMetricsW
#define EnumFontFamilies EnumFontFamiliesW

// -------------------------------------------------------------------- printing

int StartDocW(HDC hdc, const DOCINFOW* doc);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);
int SetAbortProc(HDC hdc, ABORTPROC proc);
#define StartDoc StartDocW
#define CreateDC CreateDCW
