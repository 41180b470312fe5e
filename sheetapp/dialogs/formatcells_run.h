// Inside Format Cells: one run of the command as its pages share it (each
// page and sub-dialog is handed it), and the control helpers the pages
// share. Not for use outside the formatcells files.
#pragma once
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "sheetapp/dialogs/formatcells_state.h"

struct View;

// A face of the Font page's list.
struct FaceEntry {
    uint8_t charSet = 0;
    uint8_t pitchAndFamily = 0;
    WCHAR face[kFaceMax] = {};
};
constexpr int kMaxFaces = 16;
constexpr int kMaxSizes = 12;

struct FormatCellsRun {
    View* view = nullptr;
    uint16_t* startPage = nullptr;  // the page the sheet opens on, and the one left last
    FormatCellsStart start;
    FormatPageState state;
    // The Font page's lists, while the sheet is open, and the entries
    // selected when the page was filled: a face or size the user left alone
    // keeps the state as it was read.
    std::vector<FaceEntry> faces;
    int initialFace = -1;
    int initialSize = -1;
};

// Three-state boxes: a field that is not -1 makes the box a plain check box
// first, so that the indeterminate state cannot be chosen.
void SetTriStateBox(HWND page, int control, int32_t value);
int32_t ReadTriStateBox(HWND page, int control);
void AddComboItem(HWND combo, const std::u16string& text, LPARAM data);
