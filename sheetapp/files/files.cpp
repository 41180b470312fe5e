#include "sheetapp/files/files.h"

#include "engine/model/apperror.h"
#include "engine/edit/context.h"
#include "engine/model/fileutil.h"
#include "engine/model/heap.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/user/commdlg.h"
#include "sheetapp/window/app.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/view.h"

namespace {

// Where the name part of a path starts: after its last "\" or "/".
size_t NameStart(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// The extension rule of both file dialogs: a name without "." gets the
// extension, a name ending in "." gets it without its own ".".
std::u16string WithExtension(std::u16string name, const char16_t* extension) {
    if (name.find(u'.', NameStart(name)) == std::u16string::npos)
        name += extension;
    else if (name.back() == u'.')
        name += extension + 1;
    return name;
}

// The name offered by the Save dialog: the path without its extension (cut
// at the first "." of its name, so that a folder with a "." stays whole).
std::u16string WithoutExtension(const std::u16string& path) {
    const size_t dot = path.find(u'.', NameStart(path));
    return dot == std::u16string::npos ? path : path.substr(0, dot);
}

// The folder part of a chosen name becomes the dialogs' next folder.
void RememberFolder(App& app, const std::u16string& name) {
    const size_t slash = name.find_last_of(u'\\');
    if (slash == std::u16string::npos) return;
    lstrcpynW(app.files.docDir, name.substr(0, slash).c_str(), kPathMax);
}

int Ask(App& app, UINT text, UINT type, const std::u16string& argument = {}) {
    std::u16string message = LoadAppString(text);
    if (!argument.empty()) message = FormatW(message.c_str(), argument.c_str());
    return MessageBoxW(app.hwndMain, message.c_str(), kProgramTitle, type);
}

// A filter text with every "|" turned into a NUL; two NULs end the pairs,
// with or without a "|" at the end of the text.
std::u16string FilterPairs(std::u16string filter) {
    filter.push_back(0);
    MakeFilterString(filter.data());
    return filter;
}

std::u16string FilterString(UINT id) { return FilterPairs(LoadAppString(id)); }

// The Open (save false) or Save dialog over filter pairs, opened in the
// program's folder: `file` holds the name offered and receives the one
// chosen, `filter` the filter shown first and then the one chosen. False when
// cancelled or no name was given.
bool RunFileDialog(App& app, bool save, const std::u16string& filters, const std::u16string& title, DWORD flags,
                   WCHAR (&file)[kPathMax], DWORD* filter) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = app.hwndMain;
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = *filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kPathMax;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrInitialDir = app.files.docDir;
    ofn.Flags = flags;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) || !file[0]) return false;
    *filter = ofn.nFilterIndex;
    return true;
}

// The same over the program's own filters and titles for workbooks.
bool AskFileName(App& app, bool save, WCHAR (&file)[kPathMax], DWORD* filter) {
    return RunFileDialog(app, save, FilterString(save ? IDS_SAVE_FILTER : IDS_OPEN_FILTER),
                         LoadAppString(save ? IDS_SAVE_TITLE : IDS_OPEN_TITLE), save ? OFN_HIDEREADONLY : 0, file,
                         filter);
}

}  // namespace

std::u16string ChangesOnOpen(const XlsReadNotes& notes) {
    std::u16string lines;
    auto add = [&](const std::u16string& line) { lines += (lines.empty() ? u"" : u"\n") + line; };
    if (notes.formulasAsValues > 0)
        add(FormatW(LoadAppString(IDS_FORMULAS_KEPT_AS_VALUES).c_str(), int(notes.formulasAsValues)));
    if (notes.cellsBeyondGrid) add(LoadAppString(IDS_CELLS_BEYOND_GRID));
    if (notes.longTexts > 0) add(FormatW(LoadAppString(IDS_LONG_TEXTS).c_str(), int(notes.longTexts)));
    if (notes.cutTexts > 0) add(FormatW(LoadAppString(IDS_CUT_TEXTS).c_str(), int(notes.cutTexts)));
    return lines;
}

namespace {

// Told once, when the file opens. The file is remembered when saving over it
// would lose what was not read (texts a cell holds are kept whole, longer
// ones were cut).
void TellChangesOnOpen(App& app, const std::u16string& path, const OpenNotes& notes) {
    app.files.partlyRead = notes.excel;
    const bool lossy = notes.excel.formulasAsValues > 0 || notes.excel.cellsBeyondGrid || notes.excel.cutTexts > 0;
    app.files.partlyReadPath = lossy ? path : std::u16string();
    const std::u16string told = ChangesOnOpen(notes.excel);
    if (!told.empty()) MessageBoxW(app.hwndMain, told.c_str(), kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

bool IsPartlyReadFile(const App& app, const WCHAR* path) {
    return !app.files.partlyReadPath.empty() && lstrcmpiW(app.files.partlyReadPath.c_str(), path) == 0;
}

// Saving over the Excel file that was not read whole asks first, short
// enough for the screen: the file's name and what it would lose. Once saved
// over, the file holds what the workbook holds and is asked about no more.
bool MaySaveOver(App& app, const WCHAR* path) {
    if (!IsPartlyReadFile(app, path)) return true;
    const std::u16string full = path;
    std::u16string question = FormatW(LoadAppString(IDS_SAVE_OVER_PARTLY_READ).c_str(),
                                      full.substr(NameStart(full)).c_str()) + u"\n";
    if (app.files.partlyRead.formulasAsValues > 0)
        question += u"\n" + FormatW(LoadAppString(IDS_SAVE_VALUES).c_str(), int(app.files.partlyRead.formulasAsValues));
    if (app.files.partlyRead.cellsBeyondGrid) question += u"\n" + LoadAppString(IDS_SAVE_CELLS_LOST);
    if (app.files.partlyRead.cutTexts > 0)
        question += u"\n" + FormatW(LoadAppString(IDS_SAVE_TEXTS_CUT).c_str(), int(app.files.partlyRead.cutTexts));
    return MessageBoxW(app.hwndMain, question.c_str(), kProgramTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

}  // namespace

void CloseWorkbook(App& app) {
    if (!app.doc) return;
    RenderPromisedText(app);
    CloseWorkbookState();
    app.doc = nullptr;
}

int NewWorkbook(App& app, int sheets) {
    CloseWorkbook(app);
    DestroyAppHeap();
    CreateAppHeap();
    app.doc = NewWorkbookDoc();
    if (!app.doc) return 0;
    return WorkbookNew(*app.doc, sheets);
}

bool OpenWorkbook(App& app, const std::u16string& path) {
    // Text promised from the workbook that may go is rendered while it is here.
    RenderPromisedText(app);
    OpenNotes notes;
    const bool opened = WorkbookOpen(path.c_str(), &notes);
    // A refused file leaves the workbook that was open.
    app.doc = TheDocument();
    if (!app.doc) NewWorkbook(app, 3);
    app.calls.resetViewAfterLoad();
    // The items of the workbook now open (those of a refused file's
    // workbook were never put in).
    app.calls.insertTaskMenu();
    if (opened) AddRecentFile(app, path.c_str());
    app.calls.setWindowTitle();
    if (opened) TellChangesOnOpen(app, path, notes);
    return opened;
}

bool WorkbookMayBeReplaced(const App& app) {
    // A dialog of ours disables the main window while it is up, and works on
    // the workbook until it ends; a recalculation holds it while it looks
    // for Escape.
    return app.doc && TaskRunDepth() == 0 && !WorkbookHeld() && (!app.hwndMain || IsWindowEnabled(app.hwndMain));
}

void AfterTaskRun(App& app) {
    if (!app.files.closePending || !WorkbookMayBeReplaced(app)) return;
    app.files.closePending = false;
    PostMessageW(app.hwndMain, WM_CLOSE, 0, 0);
}

bool QuerySave(App& app) {
    if (!app.doc || !app.doc->modified) return true;
    switch (Ask(app, IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES: return SaveCommand(app, false);
        case IDNO: return true;
        default: return false;
    }
}

void NewCommand(App& app) {
    NewWorkbook(app, 3);
    app.files.partlyReadPath.clear();
    app.calls.resetViewAfterLoad();
    app.calls.insertTaskMenu();
    app.calls.setWindowTitle();
}

void OpenCommand(App& app) {
    WCHAR file[kPathMax] = {};
    DWORD filter = app.files.openFilterIndex;
    if (!AskFileName(app, false, file, &filter)) return;
    InvalidateView(app, kRedrawAll);
    const std::u16string name = WithExtension(file, ExtensionOfOpenFilter(filter));
    OpenWorkbook(app, name);
    if (name.find(u'\\') != std::u16string::npos) {
        app.files.openFilterIndex = filter;
        RememberFolder(app, name);
    }
}

void OpenRecentFileCommand(App& app, int n) {
    if (!QuerySave(app)) return;
    const WCHAR* entry = RecentFileGet(app.files.recentFiles, n);
    if (!entry) return;
    // The entry may move in the list while the file opens.
    const std::u16string path = entry;
    InvalidateView(app, kRedrawAll);
    if (FileExists(path.c_str()))
        OpenWorkbook(app, path);
    else
        Ask(app, IDS_FILE_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION, path);
}

bool SaveWorkbook(App& app, const WCHAR* requested) {
    WorkbookDoc& doc = *app.doc;
    std::u16string target = requested;
    int kind = FileKindOfPath(requested);
    if (!FileFormatOf(kind).Writable()) {
        Ask(app, IDS_NO_TEXT_WRITER, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (doc.passwordCheck && !FileFormatOf(kind).keepsPassword) {
        // Only the native format keeps the password: Yes writes the other
        // format unprotected, No saves the workbook as .lu beside it.
        switch (Ask(app, IDS_PASSWORD_NATIVE_ONLY, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
            case IDYES: break;
            case IDNO: {
                const size_t dot = target.rfind(u'.');
                if (dot != std::u16string::npos && dot >= NameStart(target)) target.resize(dot);
                target += FileFormatOf(kFileNative).extension;
                kind = kFileNative;
                if (FileExists(target.c_str()) && ConfirmOverwrite(app, target.c_str()) != IDYES) return false;
                break;
            }
            default: return false;
        }
    }
    const WCHAR* path = target.c_str();
    if (!MaySaveOver(app, path)) return false;
    WorkbookSave(doc, path, kind, app.fullScreen ? app.fullScreenZoom : 0);
    if (AppErrorPending()) return false;
    if (IsPartlyReadFile(app, path)) app.files.partlyReadPath.clear();
    lstrcpynW(doc.path, path, int(sizeof doc.path / sizeof doc.path[0]));
    app.calls.setWindowTitle();
    return true;
}

bool SaveCommand(App& app, bool ask) {
    WorkbookDoc& doc = *app.doc;
    bool written = false;
    if (!ask && doc.path[0]) {
        written = SaveWorkbook(app, doc.path);
    } else {
        std::u16string name = WithoutExtension(doc.path);
        // The filter of the workbook's own kind is shown first.
        DWORD filter = 1;
        if (!name.empty()) {
            if (const uint32_t own = FileFormatOf(FileKindOfPath(doc.path)).saveFilter) filter = own;
        }
        for (;;) {
            WCHAR file[kPathMax] = {};
            lstrcpynW(file, name.c_str(), kPathMax);
            if (!AskFileName(app, true, file, &filter)) return false;
            name = WithExtension(file, ExtensionOfSaveFilter(filter));
            if (!FileExists(name.c_str()) || ConfirmOverwrite(app, name.c_str()) == IDYES) break;
            name = WithoutExtension(name);
        }
        written = SaveWorkbook(app, name.c_str());
        if (written) AddRecentFile(app, doc.path);  // the name written, which may be the .lu one
        RememberFolder(app, name);
    }
    if (!written) return false;
    doc.modified = 0;
    doc.changed = 1;
    return true;
}

int ConfirmOverwrite(App& app, const WCHAR* path) {
    return Ask(app, IDS_REPLACE_FILE, MB_YESNO | MB_ICONEXCLAMATION, path);
}

bool OpenFileDialog(App& app, const std::u16string& title, const std::u16string& filter, std::u16string* path) {
    WCHAR file[kPathMax] = {};
    DWORD shown = 0;
    if (!RunFileDialog(app, false, FilterPairs(filter), title, OFN_EXPLORER, file, &shown)) return false;
    std::u16string chosen = file;
    if (chosen.size() >= 2 && chosen[0] == u'\\' && chosen[1] == u'\\') chosen.erase(0, 1);
    RememberFolder(app, chosen);
    *path = chosen;
    return true;
}
