// Format Cells: the state read from the selection, the change built from it
// on OK, the command and the property sheet around the five pages. The
// pages themselves are in formatcells_number.cpp (Format) and
// formatcells_pages.cpp (Align, Font, Border, Protect).
#include "sheetapp/dialogs/formatcells.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/edit/editcommands.h"
#include "engine/model/sheet.h"
#include "engine/edit/undo.h"
#include "engine/model/workbook.h"
#include "platform/controls/propsheet.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/view.h"
#include "sheetapp/window/appdialog.h"
#include "sheetapp/dialogs/formatcells_pages.h"
#include "sheetapp/grid/protection.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/help.h"

namespace {

// The palette index of each position of the colour list.
constexpr int kColorPalette[kColorListSize] = {8, 9, 22, 23, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

constexpr int kBlack = 8, kWhite = 9;
// The automatic fill colour of the default style (not a palette entry).
constexpr int kAutomaticFill = 64;
// Border colour of a line drawn where there was none: automatic.
constexpr int kAutomaticBorder = 64;
constexpr int kThinLine = 1;
constexpr int kPatternNone = 0, kPatternSolid = 1;
constexpr uint16_t kBoldWeight = 700, kNormalWeight = 400;

constexpr int kPageTemplates[kFormatPageCount] = {IDD_FORMAT_NUMBER, IDD_FORMAT_ALIGN, IDD_FORMAT_FONT,
                                                  IDD_FORMAT_BORDER, IDD_FORMAT_PROTECT};

FormatCellsRun* g_run = nullptr;

int32_t Flag(bool on) { return on ? 1 : 0; }

// One border side: its line and colour as the style holds them, and the
// setters and mask flags that change them.
struct BorderSide {
    int32_t FormatPageState::*field;
    int (*line)(const CellStyle&);
    int (*color)(const CellStyle&);
    void (*setLine)(CellStyle&, int);
    void (*setColor)(CellStyle&, int);
    StyleMaskFlag lineFlag, colorFlag;
};
const BorderSide kSides[] = {
    {&FormatPageState::left, StyleLeftBorder, StyleLeftBorderColor, SetStyleLeftBorder, SetStyleLeftBorderColor,
     kMaskLeftBorder, kMaskLeftBorderColor},
    {&FormatPageState::right, StyleRightBorder, StyleRightBorderColor, SetStyleRightBorder, SetStyleRightBorderColor,
     kMaskRightBorder, kMaskRightBorderColor},
    {&FormatPageState::top, StyleTopBorder, StyleTopBorderColor, SetStyleTopBorder, SetStyleTopBorderColor,
     kMaskTopBorder, kMaskTopBorderColor},
    {&FormatPageState::bottom, StyleBottomBorder, StyleBottomBorderColor, SetStyleBottomBorder,
     SetStyleBottomBorderColor, kMaskBottomBorder, kMaskBottomBorderColor},
};

// The fields compared by FormatStateChanged, all but the face.
constexpr int32_t FormatPageState::*kIntFields[] = {
    &FormatPageState::numberFormat, &FormatPageState::horizontal, &FormatPageState::vertical,
    &FormatPageState::wrap,         &FormatPageState::size,       &FormatPageState::color,
    &FormatPageState::backColor,    &FormatPageState::bold,       &FormatPageState::italic,
    &FormatPageState::underline,    &FormatPageState::left,       &FormatPageState::right,
    &FormatPageState::top,          &FormatPageState::bottom,     &FormatPageState::outline,
    &FormatPageState::locked,       &FormatPageState::hidden,
};

int HorizontalItem(int code) {
    if (code >= 0 && code <= 3) return code;
    if (code == kAlignCenterAcross) return kCenterSelectionItem;
    return -1;  // fill and justify have no item
}

void ApplyBorders(const CellStyle& base, const FormatPageState& s, FormatChange& c, bool& any) {
    for (const BorderSide& side : kSides) {
        const int32_t on = s.*side.field;
        if (on == -1) continue;
        const int before = side.line(base);
        const int after = on ? (before ? before : kThinLine) : 0;
        side.setLine(c.style, after);
        if (after == 0) side.setColor(c.style, 0);
        else if (before == 0) side.setColor(c.style, kAutomaticBorder);
        c.styleMask.flags[side.lineFlag] = 1;
        c.styleMask.flags[side.colorFlag] = 1;
        any = true;
    }
}

// The font fields; true when any was applied.
bool ApplyFont(const FormatCellsStart& start, const FormatPageState& s, FormatChange& c) {
    FontRec& f = c.font;
    FontMask& m = c.fontMask;
    if (s.face[0]) {
        SetFontFace(f, s.face);
        f.charSet = s.charSet;
        f.pitchAndFamily = s.pitchAndFamily;
        m.flags[kFontMaskFace] = 1;
    }
    if (s.size != -1) {
        f.height = uint16_t(s.size * 20);
        m.flags[kFontMaskSize] = 1;
    }
    if (s.color != -1) {
        const int palette = ColorIndexToPalette(s.color);
        f.color = uint16_t(palette == kBlack && !start.explicitBlack ? kAutomaticColor : palette);
        m.flags[kFontMaskColor] = 1;
    }
    if (s.bold != -1) {
        f.weight = s.bold ? kBoldWeight : kNormalWeight;
        m.flags[kFontMaskBold] = 1;
    }
    if (s.italic != -1) {
        SetFontItalic(f, s.italic != 0);
        m.flags[kFontMaskItalic] = 1;
    }
    if (s.underline != -1) {
        f.underline = s.underline ? 1 : 0;
        m.flags[kFontMaskUnderline] = 1;
    }
    for (uint32_t flag : m.flags)
        if (flag) return true;
    return false;
}

// ---- The sheet

int PageIndex(HWND page) { return SheetPageOf(page)->index; }

void Answer(HWND page, LRESULT result) { SetWindowLongW(page, DWL_MSGRESULT, LONG(result)); }

void InitPage(FormatCellsRun& run, HWND page, int index) {
    switch (index) {
        case kFormatPageNumber: InitNumberPage(run, page); break;
        case kFormatPageAlign: InitAlignPage(run, page); break;
        case kFormatPageFont: InitFontPage(run, page); break;
        case kFormatPageBorder: InitBorderPage(run, page); break;
        case kFormatPageProtect: InitProtectPage(run, page); break;
    }
}

void ApplyPage(FormatCellsRun& run, HWND page) {
    switch (PageIndex(page)) {
        case kFormatPageNumber: ApplyNumberPage(run, page); break;
        case kFormatPageAlign: ApplyAlignPage(run, page); break;
        case kFormatPageFont: ApplyFontPage(run, page); break;
        case kFormatPageBorder: ApplyBorderPage(run, page); break;
        case kFormatPageProtect: ApplyProtectPage(run, page); break;
    }
}

BOOL OnNotify(FormatCellsRun& run, HWND page, const NMHDR& header) {
    switch (header.code) {
        case PSN_KILLACTIVE:
            *run.startPage = uint16_t(PageIndex(page));
            Answer(page, FALSE);
            return TRUE;
        case PSN_APPLY:
            ApplyPage(run, page);
            Answer(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_HELP:
            ShowHelp(u"format");
            return TRUE;
    }
    return FALSE;
}

BOOL FormatCellsPageProc(HWND page, UINT msg, WPARAM w, LPARAM l) {
    FormatCellsRun* run = g_run;
    const SheetPage* handed = SheetPageOf(page, msg, l);
    if (!run || !handed) return FALSE;
    switch (msg) {
        case WM_INITDIALOG:
            InitPage(*run, page, handed->index);
            return TRUE;
        case WM_NOTIFY:
            return l ? OnNotify(*run, page, *reinterpret_cast<const NMHDR*>(l)) : FALSE;
        case WM_COMMAND: {
            const int control = LOWORD(w), code = HIWORD(w);
            switch (PageIndex(page)) {
                case kFormatPageNumber: NumberPageCommand(*run, page, control, code); return TRUE;
                case kFormatPageFont: FontPageCommand(*run, page, control, code); return TRUE;
                case kFormatPageBorder: BorderPageCommand(*run, page, control, code); return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

// True after OK.
bool RunPropertySheet(FormatCellsRun& run) {
    g_run = &run;
    const INT_PTR result = RunPropertySheet(run, run.view->hwndMain, IDS_FORMAT_CELLS, kPageTemplates,
                                            kFormatPageCount, FormatCellsPageProc, *run.startPage);
    g_run = nullptr;
    return result == 1;
}

}  // namespace

FormatCellsRun* CurrentFormatCellsRun() { return g_run; }

int ColorIndexToPalette(int position) {
    return position >= 0 && position < kColorListSize ? kColorPalette[position] : kBlack;
}

int PaletteToColorIndex(int palette) {
    for (int i = 0; i < kColorListSize; ++i)
        if (kColorPalette[i] == palette) return i;
    return -1;
}

UINT TriStateToCheck(int32_t value) {
    if (value == -1) return BST_INDETERMINATE;
    return value ? BST_CHECKED : BST_UNCHECKED;
}

int32_t CheckToTriState(UINT check) {
    if (check == BST_CHECKED) return 1;
    if (check == BST_UNCHECKED) return 0;
    return -1;
}

bool FormatStateChanged(const FormatPageState& before, const FormatPageState& after) {
    for (auto field : kIntFields)
        if (before.*field != after.*field) return true;
    return std::u16string_view(before.face) != std::u16string_view(after.face) || before.charSet != after.charSet ||
           before.pitchAndFamily != after.pitchAndFamily;
}

FormatCellsStart ReadSelectionFormat(const Worksheet& sheet) {
    FormatCellsStart start;
    StyleMask sm;
    FontMask fm;
    SheetGetSelectionFormat(sheet, start.style, sm, start.font, fm);
    const CellStyle& st = start.style;
    const FontRec& f = start.font;
    FormatPageState& s = start.state;
    if (sm.flags[kMaskNumberFormat]) s.numberFormat = StyleNumberFormat(st);
    if (sm.flags[kMaskHAlign]) s.horizontal = HorizontalItem(StyleHAlign(st));
    if (sm.flags[kMaskVAlign]) s.vertical = StyleVAlign(st);
    if (sm.flags[kMaskWrap]) s.wrap = Flag(StyleWrap(st));
    if (fm.flags[kFontMaskFace]) {
        const size_t n = std::min<size_t>(std::u16string_view(f.face, kFaceMax).find(u'\0'), kFaceMax - 1);
        std::memcpy(s.face, f.face, n * sizeof(WCHAR));
        s.face[n] = 0;
        s.charSet = f.charSet;
        s.pitchAndFamily = f.pitchAndFamily;
    }
    if (fm.flags[kFontMaskSize]) s.size = f.height / 20;
    if (fm.flags[kFontMaskColor]) {
        s.color = f.color == kAutomaticColor ? 0 : PaletteToColorIndex(f.color);
        start.explicitBlack = f.color == kBlack;
    }
    if (sm.flags[kMaskPatternColor]) {
        const int fill = StylePatternColor(st);
        s.backColor = fill == kAutomaticFill ? PaletteToColorIndex(kWhite) : PaletteToColorIndex(fill);
        start.explicitWhite = fill == kWhite;
    }
    if (fm.flags[kFontMaskBold]) s.bold = Flag(f.weight == kBoldWeight);
    if (fm.flags[kFontMaskItalic]) s.italic = Flag(f.attributes & kFontItalic);
    if (fm.flags[kFontMaskUnderline]) s.underline = Flag(f.underline != 0);
    for (const BorderSide& side : kSides)
        if (sm.flags[side.lineFlag]) s.*side.field = Flag(side.line(st) != 0);
    if (sm.flags[kMaskLocked]) s.locked = Flag(StyleLocked(st));
    if (sm.flags[kMaskHidden]) s.hidden = Flag(StyleHidden(st));
    return start;
}

bool BuildFormatChange(const FormatCellsStart& start, const FormatPageState& s, FormatChange& c) {
    c.style = start.style;
    c.font = start.font;
    ClearStyleMask(c.styleMask);
    ClearFontMask(c.fontMask);
    StyleMask& m = c.styleMask;
    bool any = false;
    if (s.numberFormat != -1) {
        c.style.w[1] = uint16_t(s.numberFormat);
        m.flags[kMaskNumberFormat] = 1;
        any = true;
    }
    if (s.horizontal != -1) {
        SetStyleHAlign(c.style, s.horizontal == kCenterSelectionItem ? kAlignCenterAcross : s.horizontal);
        m.flags[kMaskHAlign] = 1;
        any = true;
    }
    if (s.vertical != -1) {
        SetStyleVAlign(c.style, s.vertical);
        m.flags[kMaskVAlign] = 1;
        any = true;
    }
    if (s.wrap != -1) {
        SetStyleWrap(c.style, s.wrap != 0);
        m.flags[kMaskWrap] = 1;
        any = true;
    }
    if (ApplyFont(start, s, c)) {
        m.flags[kMaskFont] = 1;
        any = true;
    }
    if (s.backColor != -1) {
        int fill = ColorIndexToPalette(s.backColor);
        if (fill == kWhite && !start.explicitWhite) fill = kAutomaticFill;
        SetStylePatternColor(c.style, fill);
        const int pattern = StylePattern(c.style);
        if (fill != kAutomaticFill && pattern == kPatternNone) SetStylePattern(c.style, kPatternSolid);
        if (fill == kAutomaticFill && pattern != kPatternNone) SetStylePattern(c.style, kPatternNone);
        m.flags[kMaskPatternColor] = 1;
        m.flags[kMaskPattern] = 1;
        any = true;
    }
    ApplyBorders(start.style, s, c, any);
    if (s.outline == 1) {
        m.flags[kMaskOutline] = 1;
        any = true;
    }
    if (s.locked != -1) {
        SetStyleLocked(c.style, s.locked != 0);
        m.flags[kMaskLocked] = 1;
        any = true;
    }
    if (s.hidden != -1) {
        SetStyleHidden(c.style, s.hidden != 0);
        m.flags[kMaskHidden] = 1;
        any = true;
    }
    return any;
}

void FormatCellsCommand(View& view, uint16_t& startPage) {
    Worksheet* sheet = ActiveSheetOf(view);
    if (!sheet) return;
    // The menu item and the button are greyed under protection; Ctrl+1
    // reaches here all the same.
    if (IsProtected(view)) {
        MessageBeep(MB_OK);
        return;
    }
    FormatCellsRun run;
    run.view = &view;
    run.startPage = &startPage;
    run.start = ReadSelectionFormat(*sheet);
    run.state = run.start.state;
    if (!RunPropertySheet(run)) return;
    // The workbook may be gone when the program was closed under the sheet.
    if (!view.doc || ActiveSheetOf(view) != sheet) return;
    if (!FormatStateChanged(run.start.state, run.state)) return;
    FormatChange change;
    if (!BuildFormatChange(run.start, run.state, change)) return;
    RecordFormat(TheUndoHistory(), change.style, change.styleMask, change.font, change.fontMask);
}

// ---- Shared by the pages

void SetTriStateBox(HWND page, int control, int32_t value) {
    HWND box = GetDlgItem(page, control);
    if (value != -1) SendMessageW(box, BM_SETSTYLE, BS_AUTOCHECKBOX, FALSE);
    SendMessageW(box, BM_SETCHECK, TriStateToCheck(value), 0);
}

int32_t ReadTriStateBox(HWND page, int control) { return CheckToTriState(IsDlgButtonChecked(page, control)); }

void AddComboItem(HWND combo, const std::u16string& text, LPARAM data) {
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, WPARAM(at), data);
}
