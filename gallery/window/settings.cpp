/*
 * Maps the viewer's options to the application profile in three sections: view options and hotkeys
 * under VIEW, the last opened file under FILE, and the pen under PEN. Reading fills a
 * ViewerSettings and the pen values in a single call, while writing is split by section, so each
 * caller saves only what it changed.
 */
#include "gallery/window/settings.h"

#include "platform/classlib/app.h"

namespace {

constexpr char16_t kView[] = u"VIEW";
constexpr char16_t kFile[] = u"FILE";
constexpr char16_t kPen[] = u"PEN";
constexpr const char16_t* kHotkeyNames[4] = {u"HOTKEY1", u"HOTKEY2", u"HOTKEY3", u"HOTKEY4"};

}  // namespace

// The slide delay, slide effect, pen colour and pen width fall back to the values the caller
// passed in, so these must be set before the call. The other options default to 0 or an empty
// string.
void ReadViewerSettings(CWinApp& app, ViewerSettings& s, int& penColour, int& penWidth) {
    s.autoFit = int(app.GetProfileInt(kView, u"AUTOFIT", 0));
    s.startView = int(app.GetProfileInt(kView, u"STARTVIEW", 0));
    s.openFile = app.GetProfileString(kView, u"OPENFILE", u"");
    s.lastFile = app.GetProfileString(kFile, u"LASTFILE", u"");
    s.showName = int(app.GetProfileInt(kView, u"SHOWNAME", 0));
    s.slideDelay = int(app.GetProfileInt(kView, u"SLIDEDELAY", s.slideDelay));
    s.slideEffect = int(app.GetProfileInt(kView, u"SLIDEEFFECT", s.slideEffect));
    for (int i = 0; i < 4; ++i) s.hotkey[size_t(i)] = int(app.GetProfileInt(kView, kHotkeyNames[i], 0));
    s.useHotkey = int(app.GetProfileInt(kView, u"USEHOTKEY", 0));
    penColour = int(app.GetProfileInt(kPen, u"COLOR", penColour));
    // A stored colour outside the PenColors table falls back to entry 0.
    if (penColour < 0 || penColour >= int(PenColors.size())) penColour = 0;
    penWidth = int(app.GetProfileInt(kPen, u"THICK", penWidth));
}

// Writes neither LASTFILE nor the pen values; WriteLastFile and WritePen store those.
void WriteViewOptions(CWinApp& app, const ViewerSettings& s) {
    app.WriteProfileInt(kView, u"STARTVIEW", s.startView);
    app.WriteProfileInt(kView, u"AUTOFIT", s.autoFit);
    app.WriteProfileInt(kView, u"SHOWNAME", s.showName);
    app.WriteProfileString(kView, u"OPENFILE", s.openFile);
    app.WriteProfileInt(kView, u"SLIDEDELAY", s.slideDelay);
    app.WriteProfileInt(kView, u"SLIDEEFFECT", s.slideEffect);
    for (int i = 0; i < 4; ++i) app.WriteProfileInt(kView, kHotkeyNames[i], s.hotkey[size_t(i)]);
    app.WriteProfileInt(kView, u"USEHOTKEY", s.useHotkey);
}

void WritePen(CWinApp& app, int penColour, int penWidth) {
    app.WriteProfileInt(kPen, u"THICK", penWidth);
    app.WriteProfileInt(kPen, u"COLOR", penColour);
}

void WriteLastFile(LPCWSTR path) {
    // Does nothing when there is no application object.
    if (CWinApp* app = AfxGetApp()) app->WriteProfileString(kFile, u"LASTFILE", path);
}
