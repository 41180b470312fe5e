// The gallery's settings, kept by the class library under
// HKEY_CURRENT_USER\Software\TORVELINE\Ovira\<section>, and the pen colours.
#pragma once
#include <array>

#include "platform/classlib/cstring.h"
#include "platform/gdi/gdi.h"

class CWinApp;

// What the Options dialog sets, the last picture shown, and the run-time flags.
struct ViewerSettings {
    CString openFile;                  // VIEW OPENFILE: opened at start when startView is 2
    CString lastFile;                  // FILE LASTFILE: the last picture shown
    int autoFit = 0;                   // VIEW AUTOFIT: every picture opened is fitted
    int showName = 0;                  // VIEW SHOWNAME: the path is written over the picture
    int startView = 0;                 // VIEW STARTVIEW: 0 nothing, 1 LASTFILE, 2 OPENFILE
    int slideEffect = 0;               // VIEW SLIDEEFFECT: 0 none, 1 up, 2 down, 3 left, 4 right
    int slideDelay = 3000;             // VIEW SLIDEDELAY: pause after a slide, milliseconds
    std::array<int, 4> hotkey{};       // VIEW HOTKEY1..4: the action of each hardware button
    std::array<bool, 4> registered{};  // hotkey i is registered (not stored)
    int useHotkey = 0;                 // VIEW USEHOTKEY: the hardware buttons are taken as hotkeys
    bool showAnnotations = true;       // not stored
};

// The pen colours (0x00BBGGRR) by PEN COLOR: black, white, blue, green, red.
inline constexpr std::array<COLORREF, 5> PenColors = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
inline constexpr int kDefaultPenWidth = 2;

// Reads every setting in the program's order; a PEN COLOR outside the table
// is taken as 0. Missing values keep what the fields hold.
void ReadViewerSettings(CWinApp& app, ViewerSettings& settings, int& penColour, int& penWidth);
// FILE LASTFILE.
void WriteLastFile(LPCWSTR path);
// What Options sets, under VIEW, in the program's order.
void WriteViewOptions(CWinApp& app, const ViewerSettings& settings);
// PEN THICK, then PEN COLOR.
void WritePen(CWinApp& app, int penColour, int penWidth);
