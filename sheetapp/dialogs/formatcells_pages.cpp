// The Align, Font, Border and Protect pages of Format Cells. Each fills its
// controls from the run's state when first shown and writes them back into
// it when the sheet closes with OK.
#include <cstring>

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/dialogs/formatcells_pages.h"
#include "sheetapp/res/ids.h"

namespace {

// Both return the control's current index, or -1 (LB_ERR/CB_ERR) when nothing is selected; the
// Apply functions store that -1 in the state as it is.
int ListSelection(HWND page, int control) { return int(SendDlgItemMessageW(page, control, LB_GETCURSEL, 0, 0)); }
int ComboSelection(HWND page, int control) { return int(SendDlgItemMessageW(page, control, CB_GETCURSEL, 0, 0)); }

// Items are appended in the order of their string ids; the Align page selects them by position, so
// the order must match the state's values.
void AddListItem(HWND list, UINT stringId) {
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadAppString(stringId).c_str()));
}

// ---- Font page: faces and sizes

// Sizes offered for any TrueType face, in points.
constexpr int kTrueTypeSizes[] = {8, 9, 10, 11, 12, 14, 16, 20, 24, 28, 36};
constexpr int kTwipsPerInch = 1440;

// Enumeration callback for ScreenFaces. It copies at most kFaceMax - 1 characters, so the
// zero-filled entry stays terminated, and returns 0 to stop enumerating once kMaxFaces faces are
// held.
int CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM param) {
    auto& faces = *reinterpret_cast<std::vector<FaceEntry>*>(param);
    if (!font) return 1;
    FaceEntry entry;
    entry.charSet = font->lfCharSet;
    entry.pitchAndFamily = font->lfPitchAndFamily;
    for (int i = 0; i < kFaceMax - 1 && font->lfFaceName[i]; ++i) entry.face[i] = font->lfFaceName[i];
    faces.push_back(entry);
    return faces.size() < size_t(kMaxFaces) ? 1 : 0;
}

// Shared by FaceSizes and CollectSize: trueType is set once a scalable face is seen, and
// pixelsPerInch is the screen's vertical resolution used to convert heights.
struct SizeScan {
    bool trueType = false;
    int pixelsPerInch = 96;
    std::vector<int> sizes;
};

// A face's sizes: every TrueType face scales; others come in the heights
// the platform enumerates, each turned into points.
int CollectSize(const LOGFONTW*, const TEXTMETRICW* metrics, DWORD type, LPARAM param) {
    auto& scan = *reinterpret_cast<SizeScan*>(param);
    if (type & TRUETYPE_FONTTYPE) {
        scan.trueType = true;
        // A TrueType face scales to any size, so enumeration stops at once and FaceSizes offers
        // kTrueTypeSizes instead.
        return 0;
    }
    // A missing metric or a non-positive resolution skips the entry but keeps enumerating, so the
    // division below never divides by zero.
    if (!metrics || scan.pixelsPerInch <= 0) return 1;
    // Height minus internal leading is the em height in pixels; times 1440 / dpi gives twips, and
    // +10 then /20 rounds to whole points. Example: height 16, leading 3 at 96 dpi gives
    // 13*1440/96 = 195 twips, and (195+10)/20 = 10 points.
    const int points =
        ((metrics->tmHeight - metrics->tmInternalLeading) * kTwipsPerInch / scan.pixelsPerInch + 10) / 20;
    // Consecutive heights that round to the same point size are listed once.
    if (scan.sizes.empty() || scan.sizes.back() != points) scan.sizes.push_back(points);
    return scan.sizes.size() < size_t(kMaxSizes) ? 1 : 0;
}

// Enumerates the screen DC's font families; the DC is released only after the callbacks have run.
std::vector<FaceEntry> ScreenFaces() {
    std::vector<FaceEntry> faces;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesW(dc, nullptr, CollectFace, reinterpret_cast<LPARAM>(&faces));
    ReleaseDC(nullptr, dc);
    return faces;
}

std::vector<int> FaceSizes(const WCHAR* face) {
    SizeScan scan;
    if (face && face[0]) {
        HDC dc = GetDC(nullptr);
        scan.pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
        EnumFontFamiliesW(dc, face, CollectSize, reinterpret_cast<LPARAM>(&scan));
        ReleaseDC(nullptr, dc);
    }
    // With no face, or a scalable one, the fixed list is returned; otherwise the enumerated sizes
    // are returned, and that list may be empty.
    if (scan.trueType || !face || !face[0]) return {std::begin(kTrueTypeSizes), std::end(kTrueTypeSizes)};
    return scan.sizes;
}

// The first face with the state's face and character set, else the last
// with its face, else none.
int MatchingFace(const std::vector<FaceEntry>& faces, const FormatPageState& s) {
    int lastByName = -1;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (std::u16string_view(faces[i].face) != std::u16string_view(s.face)) continue;
        if (faces[i].charSet == s.charSet) return int(i);
        lastByName = int(i);
    }
    // -1 when no face of that name was enumerated, which leaves the face combo without a
    // selection.
    return lastByName;
}

// Rebuilds the size list for the chosen face and selects `points`.
void FillSizes(FormatCellsRun& run, HWND page, int points) {
    HWND combo = GetDlgItem(page, IDC_FONT_SIZE);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // The combo index is used directly as an index into run.faces, because InitFontPage adds the
    // faces in that same order.
    const int face = ComboSelection(page, IDC_FONT_FACE);
    const bool valid = face >= 0 && size_t(face) < run.faces.size();
    for (int size : FaceSizes(valid ? run.faces[size_t(face)].face : nullptr)) {
        AddComboItem(combo, FormatW(u"%d", size), size);
        // Selects the item just added (count minus one). If points is not offered, the size combo
        // stays without a selection.
        if (size == points) SendMessageW(combo, CB_SETCURSEL, WPARAM(SendMessageW(combo, CB_GETCOUNT, 0, 0) - 1), 0);
    }
}

void FillColors(HWND combo, int32_t position) {
    // Item i carries data i and the string IDS_COLOR_FIRST + i, so a combo index equals a colour
    // position of the state; a position of -1 leaves the combo unselected.
    for (int i = 0; i < kColorListSize; ++i) AddComboItem(combo, LoadAppString(IDS_COLOR_FIRST + UINT(i)), i);
    SendMessageW(combo, CB_SETCURSEL, WPARAM(position), 0);
}

}  // namespace

// ---- Align

void InitAlignPage(FormatCellsRun& run, HWND page) {
    HWND horizontal = GetDlgItem(page, IDC_ALIGN_HORIZONTAL);
    // The string ids from general to center-selection run consecutively, so item i matches
    // state.horizontal == i; -1 selects nothing.
    for (UINT id = IDS_HALIGN_GENERAL; id <= IDS_HALIGN_CENTER_SELECTION; ++id) AddListItem(horizontal, id);
    SendMessageW(horizontal, LB_SETCURSEL, WPARAM(run.state.horizontal), 0);
    HWND vertical = GetDlgItem(page, IDC_ALIGN_VERTICAL);
    for (UINT id : {IDS_VALIGN_TOP, IDS_VALIGN_CENTER, IDS_VALIGN_BOTTOM}) AddListItem(vertical, id);
    SendMessageW(vertical, LB_SETCURSEL, WPARAM(run.state.vertical), 0);
    SetTriStateBox(page, IDC_ALIGN_WRAP, run.state.wrap);
}

void ApplyAlignPage(FormatCellsRun& run, HWND page) {
    run.state.horizontal = ListSelection(page, IDC_ALIGN_HORIZONTAL);
    run.state.vertical = ListSelection(page, IDC_ALIGN_VERTICAL);
    run.state.wrap = ReadTriStateBox(page, IDC_ALIGN_WRAP);
}

// ---- Font

void InitFontPage(FormatCellsRun& run, HWND page) {
    // Refilled on each Init; FillSizes, FontPageCommand and ApplyFontPage index into it
    // afterwards.
    run.faces = ScreenFaces();
    HWND faces = GetDlgItem(page, IDC_FONT_FACE);
    // Each item carries its place in run.faces: the list shows them as
    // enumerated, unsorted.
    for (size_t i = 0; i < run.faces.size(); ++i) AddComboItem(faces, run.faces[i].face, LPARAM(i));
    // Kept so that ApplyFontPage can tell whether the user picked another face.
    run.initialFace = MatchingFace(run.faces, run.state);
    SendMessageW(faces, CB_SETCURSEL, WPARAM(run.initialFace), 0);
    FillSizes(run, page, run.state.size);
    // Read after FillSizes so it matches what is shown: -1 when the state's size is not in the
    // list.
    run.initialSize = ComboSelection(page, IDC_FONT_SIZE);
    FillColors(GetDlgItem(page, IDC_FONT_COLOR), run.state.color);
    FillColors(GetDlgItem(page, IDC_FONT_BACKCOLOR), run.state.backColor);
    SetTriStateBox(page, IDC_FONT_BOLD, run.state.bold);
    SetTriStateBox(page, IDC_FONT_ITALIC, run.state.italic);
    SetTriStateBox(page, IDC_FONT_UNDERLINE, run.state.underline);
}

void FontPageCommand(FormatCellsRun& run, HWND page, int control, int code) {
    if (control != IDC_FONT_FACE || code != CBN_SELCHANGE) return;
    // The size chosen so far stays when the new face has it.
    HWND sizes = GetDlgItem(page, IDC_FONT_SIZE);
    const int chosen = ComboSelection(page, IDC_FONT_SIZE);
    // The item data holds the size in points (set by FillSizes); with nothing selected, the
    // state's own size is tried on the new face.
    const int points = chosen >= 0 ? int(SendMessageW(sizes, CB_GETITEMDATA, WPARAM(chosen), 0)) : run.state.size;
    FillSizes(run, page, points);
    // -2 never equals a combo selection, so ApplyFontPage always writes the size after a face
    // change, including -1 when the new face lacks it.
    run.initialSize = -2;  // the list is another one now
}

void ApplyFontPage(FormatCellsRun& run, HWND page) {
    FormatPageState& s = run.state;
    // A face or size left as the page showed it keeps the state as read: the
    // enumerated face may name another character set than the cells' font.
    const int face = ComboSelection(page, IDC_FONT_FACE);
    // Comparing with initialFace keeps the read charSet and pitch when the face was not touched.
    if (face >= 0 && size_t(face) < run.faces.size() && face != run.initialFace) {
        const FaceEntry& entry = run.faces[size_t(face)];
        std::memcpy(s.face, entry.face, sizeof s.face);
        s.charSet = entry.charSet;
        s.pitchAndFamily = entry.pitchAndFamily;
    }
    const int size = ComboSelection(page, IDC_FONT_SIZE);
    // A changed but unselected size is stored as -1.
    if (size != run.initialSize)
        s.size = size < 0 ? -1 : int32_t(SendDlgItemMessageW(page, IDC_FONT_SIZE, CB_GETITEMDATA, WPARAM(size), 0));
    // Colour positions go into the state as combo indices; BuildFormatChange turns them into
    // palette entries.
    s.color = ComboSelection(page, IDC_FONT_COLOR);
    s.backColor = ComboSelection(page, IDC_FONT_BACKCOLOR);
    s.bold = ReadTriStateBox(page, IDC_FONT_BOLD);
    s.italic = ReadTriStateBox(page, IDC_FONT_ITALIC);
    s.underline = ReadTriStateBox(page, IDC_FONT_UNDERLINE);
}

// ---- Border

void InitBorderPage(FormatCellsRun& run, HWND page) {
    SetTriStateBox(page, IDC_BORDER_LEFT, run.state.left);
    SetTriStateBox(page, IDC_BORDER_RIGHT, run.state.right);
    SetTriStateBox(page, IDC_BORDER_TOP, run.state.top);
    SetTriStateBox(page, IDC_BORDER_BOTTOM, run.state.bottom);
    // Outline starts unchecked each time the page is filled and is never read from the state.
    CheckDlgButton(page, IDC_BORDER_OUTLINE, BST_UNCHECKED);
}

void BorderPageCommand(FormatCellsRun& run, HWND page, int control, int code) {
    // Outline is recorded on each click, not in ApplyBorderPage, and only ever as 0 or 1.
    if (control == IDC_BORDER_OUTLINE && code == BN_CLICKED)
        run.state.outline = IsDlgButtonChecked(page, IDC_BORDER_OUTLINE) == BST_CHECKED ? 1 : 0;
}

void ApplyBorderPage(FormatCellsRun& run, HWND page) {
    run.state.left = ReadTriStateBox(page, IDC_BORDER_LEFT);
    run.state.right = ReadTriStateBox(page, IDC_BORDER_RIGHT);
    run.state.top = ReadTriStateBox(page, IDC_BORDER_TOP);
    run.state.bottom = ReadTriStateBox(page, IDC_BORDER_BOTTOM);
}

// ---- Protect

void InitProtectPage(FormatCellsRun& run, HWND page) {
    SetTriStateBox(page, IDC_PROTECT_LOCKED, run.state.locked);
    SetTriStateBox(page, IDC_PROTECT_HIDDEN, run.state.hidden);
}

void ApplyProtectPage(FormatCellsRun& run, HWND page) {
    run.state.locked = ReadTriStateBox(page, IDC_PROTECT_LOCKED);
    run.state.hidden = ReadTriStateBox(page, IDC_PROTECT_HIDDEN);
}
