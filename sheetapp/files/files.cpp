#include "sheetapp/files/files.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/model/apperror.h"
#include "engine/edit/autofit.h"
#include "engine/edit/context.h"
#include "engine/formula/keptformula.h"
#include "engine/model/fileutil.h"
#include "engine/model/heap.h"
#include "engine/edit/tasks.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/text/textio.h"
#include "fileio/text/textlayout.h"
#include "fileio/workbook_file.h"
#include "platform/base/text.h"
#include "platform/kernel/documents.h"
#include "platform/user/commdlg.h"
#include "sheetapp/window/refresh.h"
#include "sheetapp/window/resources.h"
#include "sheetapp/window/filestate.h"
#include "sheetapp/grid/clipboard.h"
#include "sheetapp/files/recentfiles.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/window/calls.h"
#include "sheetapp/window/view_fullscreen.h"
#include "engine/model/session.h"

namespace {

// Where the name part of a path starts: after its last "\" or "/".
size_t NameStart(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// The extension rule of both file dialogs: a name without "." gets the
// extension, a name ending in "." gets it without its own ".".
std::u16string WithExtension(std::u16string name, const char16_t* extension) {
    if (name.find(u'.', NameStart(name)) == std::u16string::npos) name += extension;
    else if (name.back() == u'.') name += extension + 1;
    return name;
}

// The name offered by the Save dialog: the path without its extension (cut
// at the first "." of its name, so that a folder with a "." stays whole).
std::u16string WithoutExtension(const std::u16string& path) {
    const size_t dot = path.find(u'.', NameStart(path));
    return dot == std::u16string::npos ? path : path.substr(0, dot);
}

// The folder part of a chosen name becomes the dialogs' next folder.
void RememberFolder(FileState& files, const std::u16string& name) {
    const size_t slash = name.find_last_of(u'\\');
    if (slash == std::u16string::npos) return;
    lstrcpynW(files.docDir, name.substr(0, slash).c_str(), kPathMax);
}

int Ask(View& view, UINT text, UINT type, const std::u16string& argument = {}) {
    std::u16string message = LoadAppString(text);
    if (!argument.empty()) message = FormatW(message.c_str(), argument.c_str());
    return MessageBoxW(BookOf(view).hwndMain, message.c_str(), kProgramTitle, type);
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
bool RunFileDialog(View& view, FileState& files, bool save, const std::u16string& filters, const std::u16string& title,
                   DWORD flags, WCHAR (&file)[kPathMax], DWORD* filter) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = BookOf(view).hwndMain;
    ofn.lpstrFilter = filters.c_str();
    ofn.nFilterIndex = *filter;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kPathMax;
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrInitialDir = files.docDir;
    ofn.Flags = flags;
    if (!(save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) || !file[0]) return false;
    *filter = ofn.nFilterIndex;
    return true;
}

// The same over the program's own filters and titles for workbooks.
bool AskFileName(View& view, FileState& files, bool save, WCHAR (&file)[kPathMax], DWORD* filter) {
    return RunFileDialog(view, files, save, FilterString(save ? IDS_SAVE_FILTER : IDS_OPEN_FILTER),
                         LoadAppString(save ? IDS_SAVE_TITLE : IDS_OPEN_TITLE), save ? OFN_HIDEREADONLY : 0, file,
                         filter);
}

}  // namespace

namespace {

// Each kind of change an Excel file's open can bring: how many, the line told
// on opening, and the line of the question before saving over the file (0
// where saving over loses nothing of it).
struct ReadChange {
    int32_t count;
    UINT told;
    UINT lostOnSave;
};

std::array<ReadChange, 10> ReadChanges(const XlsReadNotes& n) {
    return {{{n.formulasKept, IDS_FORMULAS_KEPT_AS_TEXT, 0},
             {n.formulasKeptWithoutValue, IDS_FORMULAS_WITHOUT_VALUE, 0},
             {n.formulasAsValues, IDS_FORMULAS_KEPT_AS_VALUES, IDS_SAVE_VALUES},
             {n.sheetsLeftOut, IDS_SHEETS_LEFT_OUT, 0},
             {int32_t(n.cellsBeyondGrid), IDS_CELLS_BEYOND_GRID, IDS_SAVE_CELLS_LOST},
             {n.longTexts, IDS_LONG_TEXTS, 0},
             {n.cutTexts, IDS_CUT_TEXTS, IDS_SAVE_TEXTS_CUT},
             {n.mergedRanges, IDS_MERGED_RANGES, IDS_SAVE_MERGES_LOST},
             {n.hyperlinks, IDS_HYPERLINKS_LEFT_OUT, IDS_SAVE_LINKS_LOST},
             {n.formatsShownAsGeneral, IDS_FORMATS_AS_GENERAL, 0}}};
}

std::u16string CountLine(UINT text, int32_t count) { return FormatW(LoadAppString(text).c_str(), int(count)); }

// The kinds of content left out, each named once: "comments, charts".
std::u16string DroppedKinds(uint32_t dropped) {
    std::u16string list;
    for (int kind = 0; kind < kDroppedKinds; ++kind)
        if (dropped & (1u << kind)) list += (list.empty() ? u"" : u", ") + LoadAppString(IDS_DROPPED_FIRST + kind);
    return list;
}

}  // namespace

std::u16string ChangesOnOpen(const XlsReadNotes& notes) {
    std::u16string lines;
    for (const ReadChange& c : ReadChanges(notes))
        if (c.count > 0) lines += (lines.empty() ? u"" : u"\n") + CountLine(c.told, c.count);
    if (notes.dropped)
        lines += (lines.empty() ? u"" : u"\n") +
                 FormatW(LoadAppString(IDS_LEFT_OUT_KINDS).c_str(), DroppedKinds(notes.dropped).c_str());
    return lines;
}

namespace {

// Told once, when the file opens. The file is remembered when saving over it
// would lose what was not read (texts a cell holds are kept whole, longer
// ones were cut).
void TellChangesOnOpen(View& view, FileState& files, const std::u16string& path, const OpenNotes& notes) {
    files.partlyRead = notes.excel;
    bool lossy = notes.excel.dropped != 0;
    for (const ReadChange& c : ReadChanges(notes.excel)) lossy |= c.count > 0 && c.lostOnSave != 0;
    files.partlyReadPath = lossy ? path : std::u16string();
    const std::u16string told = ChangesOnOpen(notes.excel);
    if (!told.empty()) MessageBoxW(BookOf(view).hwndMain, told.c_str(), kProgramTitle, MB_OK | MB_ICONINFORMATION);
}

bool IsPartlyReadFile(const FileState& files, const WCHAR* path) {
    return !files.partlyReadPath.empty() && lstrcmpiW(files.partlyReadPath.c_str(), path) == 0;
}

// Saving over the Excel file that was not read whole asks first, short
// enough for the screen: the file's name and what it would lose. Once saved
// over, the file holds what the workbook holds and is asked about no more.
bool MaySaveOver(View& view, FileState& files, const WCHAR* path) {
    if (!IsPartlyReadFile(files, path)) return true;
    const std::u16string full = path;
    std::u16string question =
        FormatW(LoadAppString(IDS_SAVE_OVER_PARTLY_READ).c_str(), full.substr(NameStart(full)).c_str()) + u"\n";
    for (const ReadChange& c : ReadChanges(files.partlyRead))
        if (c.count > 0 && c.lostOnSave != 0) question += u"\n" + CountLine(c.lostOnSave, c.count);
    if (files.partlyRead.dropped)
        question += u"\n" + FormatW(LoadAppString(IDS_SAVE_LEFT_OUT_LOST).c_str(),
                                    DroppedKinds(files.partlyRead.dropped).c_str());
    return MessageBoxW(BookOf(view).hwndMain, question.c_str(), kProgramTitle, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// A format that has no name for some of the workbook's functions keeps those
// formulas as their values: saying how many and in which cells (the first
// few, so that the question fits the screen), it asks first.
bool MayKeepFormulasAsValues(View& view, const WorkbookDoc& doc, int kind, bool* asked) {
    const auto count = FileFormatOf(kind).formulasAsValues;
    std::vector<CellPos> first;
    const int32_t n = count ? count(doc, &first) : 0;
    *asked = n > 0;
    if (n <= 0) return true;
    int32_t more = 0;
    std::u16string cells = NamedFormulaCells(doc, first, n, &more);
    if (more > 0) cells = FormatW(LoadAppString(IDS_CELLS_AND_MORE).c_str(), cells.c_str(), int(more));
    const std::u16string question = FormatW(LoadAppString(IDS_SAVE_VALUES_ASK).c_str(), int(n), cells.c_str());
    return MessageBoxW(BookOf(view).hwndMain, question.c_str(), kProgramTitle, MB_OKCANCEL | MB_ICONEXCLAMATION) ==
           IDOK;
}

}  // namespace

namespace {

// A text file has no column widths: each column is made as wide as what it
// holds needs (never narrower than it was), so no value opens as "#"s.
void FitTextColumns(WorkbookDoc& doc) {
    Worksheet* sheet = doc.activeSheet;
    const int last = sheet ? SheetLastValueColumn(*sheet) : -1;
    if (last < 0) return;
    std::vector<int> pixels(size_t(last) + 1);
    SheetAutofitColumns(*sheet, 0, last, pixels.data());
    for (int column = 0; column <= last; ++column) {
        const uint32_t width = std::min<uint32_t>(ColumnWidthForPixels(pixels[size_t(column)]), 0xFFFF);
        if (int(width) > ColumnWidth(sheet->columns, column))
            SetColumnsWidth(sheet->columns, uint16_t(column), uint16_t(column), int(width));
    }
}

// The active sheet as text, in the layout the user confirms (the one it was
// read in, else the device's); what the file cannot hold is said once written.
bool SaveText(View& view, FileState& files, WorkbookDoc& doc, const WCHAR* path) {
    TextLayout layout = files.textLayout ? *files.textLayout : DeviceTextLayout();
    if (!CallsOf(view).askTextLayout(true, {}, layout)) return false;
    TextWriteNotes written;
    WorkbookSaveText(doc, path, layout, &written);
    if (AppErrorPending()) return false;
    files.textLayout = layout;
    std::u16string told;
    for (const auto& [count, text] :
         {std::pair{written.otherSheets, IDS_TEXT_OTHER_SHEETS}, std::pair{written.formulas, IDS_TEXT_FORMULAS},
          std::pair{written.linesNotEncoded, IDS_TEXT_NOT_ENCODED}})
        if (count > 0) told += (told.empty() ? u"" : u"\n") + CountLine(text, count);
    if (!told.empty()) MessageBoxW(BookOf(view).hwndMain, told.c_str(), kProgramTitle, MB_OK | MB_ICONINFORMATION);
    return true;
}

}  // namespace

void CloseWorkbook(View& view) {
    BookWindow& book = BookOf(view);
    if (!book.doc) return;
    RenderPromisedText(view);
    CloseWorkbookState();
}

int NewWorkbook(View& view, int sheets) {
    BookWindow& book = BookOf(view);
    CloseWorkbook(view);
    DestroyAppHeap();
    CreateAppHeap();
    WorkbookDoc* doc = NewWorkbookDoc(*book.doc.session);
    if (!doc) return 0;
    return WorkbookNew(*doc, sheets);
}

bool OpenWorkbook(View& view, FileState& files, const std::u16string& path) {
    BookWindow& book = BookOf(view);
    RoomCalls& calls = CallsOf(view);
    // A text file says nothing of its layout: the user confirms the one its
    // first lines suggest, or opens nothing.
    OpenNotes notes;
    TextLayout layout;
    const int kind = FileKindOfPath(path.c_str());
    if (kind == kFileCsv || kind == kFileText) {
        const std::string head = ReadTextHead(path.c_str());
        layout = DetectTextLayout(head, DeviceTextLayout());
        if (!calls.askTextLayout(false, head, layout)) return false;
        notes.textLayout = &layout;
    }
    // Text promised from the workbook that may go is rendered while it is here.
    RenderPromisedText(view);
    const bool opened = WorkbookOpen(*book.doc.session, path.c_str(), &notes);
    // A refused file leaves the workbook that was open.
    if (!book.doc) NewWorkbook(view, 3);
    // Before the view is laid out anew: it measures the columns.
    if (opened && notes.textLayout) FitTextColumns(*book.doc);
    calls.resetViewAfterLoad();
    // The items of the workbook now open (those of a refused file's
    // workbook were never put in).
    calls.insertTaskMenu();
    if (opened) AddRecentFile(book, files, path.c_str());
    if (opened && notes.textLayout) files.textLayout = layout;
    calls.setWindowTitle();
    if (opened) TellChangesOnOpen(view, files, path, notes);
    return opened;
}

bool WorkbookMayBeReplaced(const View& view) {
    const BookWindow& book = BookOf(view);
    // A dialog of ours disables the main window while it is up, and works on
    // the workbook until it ends; a recalculation holds it while it looks
    // for Escape.
    return book.doc && TaskRunDepth() == 0 && !WorkbookHeld() && (!book.hwndMain || IsWindowEnabled(book.hwndMain));
}

void AfterTaskRun(View& view, FileState& files) {
    if (!files.closePending || !WorkbookMayBeReplaced(view)) return;
    files.closePending = false;
    PostMessageW(BookOf(view).hwndMain, WM_CLOSE, 0, 0);
}

bool QuerySave(View& view, FileState& files) {
    BookWindow& book = BookOf(view);
    if (!book.doc || !book.doc->modified) return true;
    switch (Ask(view, IDS_SAVE_CHANGES, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
        case IDYES: return SaveCommand(view, files, false);
        case IDNO: return true;
        default: return false;
    }
}

void NewCommand(View& view, FileState& files) {
    RoomCalls& calls = CallsOf(view);
    NewWorkbook(view, 3);
    files.partlyReadPath.clear();
    calls.resetViewAfterLoad();
    calls.insertTaskMenu();
    calls.setWindowTitle();
}

void OpenCommand(View& view, FileState& files) {
    WCHAR file[kPathMax] = {};
    DWORD filter = files.openFilterIndex;
    if (!AskFileName(view, files, false, file, &filter)) return;
    InvalidateView(view, kRedrawAll);
    const std::u16string name = WithExtension(file, ExtensionOfOpenFilter(filter));
    OpenWorkbook(view, files, name);
    if (name.find(u'\\') != std::u16string::npos) {
        files.openFilterIndex = filter;
        RememberFolder(files, name);
    }
}

void OpenRecentFileCommand(View& view, FileState& files, int n) {
    if (!QuerySave(view, files)) return;
    const WCHAR* entry = RecentFileGet(files.recentFiles, n);
    if (!entry) return;
    // The entry may move in the list while the file opens. A host path has
    // its folder mapped again, as on the command line.
    std::u16string path = entry;
    std::u16string handheld;
    if (device::DocumentPath(Utf16ToUtf8(path), &handheld, nullptr)) path = handheld;
    InvalidateView(view, kRedrawAll);
    if (FileExists(path.c_str())) OpenWorkbook(view, files, path);
    else Ask(view, IDS_FILE_NOT_FOUND, MB_OK | MB_ICONEXCLAMATION, path);
}

bool SaveWorkbook(View& view, FileState& files, const WCHAR* requested) {
    const FullScreenState& full = FullScreenOf(view);
    WorkbookDoc& doc = *BookOf(view).doc;
    std::u16string target = requested;
    int kind = FileKindOfPath(requested);
    if (!PathNamesFormat(requested) || !FileFormatOf(kind).Writable()) {
        Ask(view, IDS_NO_SUCH_FORMAT, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (doc.passwordCheck && !FileFormatOf(kind).keepsPassword) {
        // Only the native format keeps the password: Yes writes the other
        // format unprotected, No saves the workbook as .lu beside it.
        switch (Ask(view, IDS_PASSWORD_NATIVE_ONLY, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
            case IDYES: break;
            case IDNO: {
                const size_t dot = target.rfind(u'.');
                if (dot != std::u16string::npos && dot >= NameStart(target)) target.resize(dot);
                target += FileFormatOf(kFileNative).extension;
                kind = kFileNative;
                if (FileExists(target.c_str()) && ConfirmOverwrite(view, target.c_str()) != IDYES) return false;
                break;
            }
            default: return false;
        }
    }
    const WCHAR* path = target.c_str();
    bool asked = false;
    if (!MaySaveOver(view, files, path) || !MayKeepFormulasAsValues(view, doc, kind, &asked)) return false;
    if (kind == kFileCsv || kind == kFileText) {
        if (!SaveText(view, files, doc, path)) return false;
    } else {
        WorkbookSave(doc, path, kind, full.fullScreen ? full.fullScreenZoom : 0);
        if (AppErrorPending()) return false;
        // Formulas of other programs go into this file as their values: said
        // once it is written, unless the question before said so.
        if (!asked && !FileFormatOf(kind).formulaTexts)
            if (const int32_t kept = CountKeptFormulas(doc); kept > 0)
                MessageBoxW(BookOf(view).hwndMain, CountLine(IDS_SAVED_FORMULAS_AS_VALUES, kept).c_str(), kProgramTitle,
                            MB_OK | MB_ICONINFORMATION);
    }
    if (IsPartlyReadFile(files, path)) files.partlyReadPath.clear();
    lstrcpynW(doc.path, path, int(sizeof doc.path / sizeof doc.path[0]));
    CallsOf(view).setWindowTitle();
    return true;
}

bool SaveCommand(View& view, FileState& files, bool ask) {
    BookWindow& book = BookOf(view);
    WorkbookDoc& doc = *book.doc;
    bool written = false;
    if (!ask && doc.path[0]) {
        written = SaveWorkbook(view, files, doc.path);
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
            if (!AskFileName(view, files, true, file, &filter)) return false;
            name = WithExtension(file, ExtensionOfSaveFilter(filter));
            if (!FileExists(name.c_str()) || ConfirmOverwrite(view, name.c_str()) == IDYES) break;
            name = WithoutExtension(name);
        }
        written = SaveWorkbook(view, files, name.c_str());
        if (written) AddRecentFile(book, files, doc.path);  // the name written, which may be the .lu one
        RememberFolder(files, name);
    }
    if (!written) return false;
    doc.modified = 0;
    doc.changed = 1;
    return true;
}

int ConfirmOverwrite(View& view, const WCHAR* path) {
    return Ask(view, IDS_REPLACE_FILE, MB_YESNO | MB_ICONEXCLAMATION, path);
}

bool OpenFileDialog(View& view, FileState& files, const std::u16string& title, const std::u16string& filter,
                    std::u16string* path) {
    WCHAR file[kPathMax] = {};
    DWORD shown = 0;
    if (!RunFileDialog(view, files, false, FilterPairs(filter), title, OFN_EXPLORER, file, &shown)) return false;
    std::u16string chosen = file;
    if (chosen.size() >= 2 && chosen[0] == u'\\' && chosen[1] == u'\\') chosen.erase(0, 1);
    RememberFolder(files, chosen);
    *path = chosen;
    return true;
}
