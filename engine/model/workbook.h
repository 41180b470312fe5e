// The open workbook: its sheets, the font, style and number-format tables that
// cells refer to by index, the palette, defined names, tasks and task
// variables, the path and password, and a few document-wide flags. Exactly one
// belongs to each session (session.h).
#pragma once
#include <cstdint>

#include "engine/model/array.h"
#include "engine/model/locale.h"
#include "engine/model/sheet.h"
#include "engine/model/style.h"
#include "engine/model/value.h"
#include "engine/model/session.h"

// A name's scope: the whole workbook, or the index of the one sheet whose
// formulas see it. A name of a deleted sheet is seen by no formula: it keeps
// its table place only because programs call names by index.
constexpr int32_t kWorkbookScope = -1;
constexpr int32_t kNoScope = -2;

// A defined name: private-heap name, private-heap program, saved index,
// scope (kWorkbookScope, a sheet index, or kNoScope).
struct DefinedName {
    WCHAR* name = nullptr;
    uint8_t* program = nullptr;  // a CodeBlob
    int32_t savedIndex = -1;
    int32_t sheet = kWorkbookScope;
};
// New name array elements are {null, null, -1, workbook}.
void InitArrayElements(DefinedName* first, int32_t count);

// A task variable: private-heap name and its value (owning its references).
struct TaskVariable {
    WCHAR* name = nullptr;
    CellValue value;
};

// Where a task came from: the user's own (typed in, or a global task of the
// device), or a file that was opened. Tasks of a file run only with the
// user's consent (tasks.h).
enum TaskOrigin : uint32_t {
    kTaskFromUser = 0,
    kTaskFromFile = 1,
};

// A task: private-heap texts, global flag, trigger.
struct TaskRec {
    WCHAR* name = nullptr;
    WCHAR* text = nullptr;
    uint32_t global = 0;
    uint32_t triggerKind = 0;  // 0 none, 1 menu item, 2 tap on cell, 3 new value in range
    SheetRange trigger;
    WCHAR* menuText = nullptr;
    TaskOrigin origin = kTaskFromUser;  // not stored in files or the registry
};
void TaskRecInit(TaskRec& task);
void InitArrayElements(TaskRec* first, int32_t count);

inline bool TaskArraySetAtGrow(TypedArray<TaskRec>& a, int32_t i, const TaskRec& t) { return ArraySetAtGrow(a, i, t); }
// Arrays of the 32-byte records (number formats, filter criteria, tasks):
// new elements are zero-filled (tasks then set up by TaskRecInit).
template <class T>
bool Rec32ArraySetAtGrow(TypedArray<T>& a, int32_t i, const T& v) {
    return ArraySetAtGrow(a, i, v);
}
template <class T>
bool Rec32ArraySetSize(TypedArray<T>& a, int32_t size, int32_t growBy = -1) {
    return ArraySetSize(a, size, growBy);
}

struct PasteSpecialOptions {
    uint32_t contents = 1;
    uint32_t formats = 1;
    uint32_t skipEmpty = 0;
    uint32_t resultsOnly = 0;
};

constexpr int kPaletteSize = 56;
// Sheet indexes are u8 and 255 with 245 means "no sheet": a workbook holds at
// most this many sheets, so every index a 3-D reference holds is unambiguous.
constexpr int32_t kMaxSheets = 245;

// Days from the 1900 date system's day 0 to the 1904 system's (1 Jan 1904).
constexpr double k1904DateOffset = 1462.0;

struct WorkbookDoc {
    virtual ~WorkbookDoc();

    // The session the workbook belongs to: its pools hold the texts and
    // programs of the workbook's cells and names.
    Session* session = nullptr;

    uint32_t codePage = 0;
    uint32_t protectedFlag = 0;
    TypedArray<DefinedName>* names = nullptr;
    TypedArray<TaskRec>* tasks = nullptr;
    TypedArray<TaskVariable>* variables = nullptr;
    int32_t taskChoice = -1;
    WCHAR path[260] = {};
    WCHAR password[20] = {};
    uint32_t passwordCheck = 0;
    TypedArray<Worksheet*> sheets;
    Worksheet* activeSheet = nullptr;
    int32_t nextSheetNumber = 1;
    FontTable fonts;
    StyleTable styles;
    TypedArray<NumberFormatRec> numberFormats;
    uint16_t paletteCount = kPaletteSize;
    COLORREF palette[kPaletteSize] = {};
    uint32_t modified = 0;
    int32_t lastBuiltInFormat = 0;
    // The file came in the 1904 date system. Dates are held in the 1900
    // system all the same; the writers of formats that say which system they
    // use give the file its own back.
    bool date1904 = false;
    uint32_t cutPending = 0;
    PasteSpecialOptions pasteSpecial;
    uint32_t changed = 0;
    // Whether the user let the tasks of the opened file run: asked before the
    // first one runs, then kept for the life of the workbook.
    enum class FileTaskConsent : uint8_t { NotAsked, Granted, Refused };
    FileTaskConsent fileTaskConsent = FileTaskConsent::NotAsked;
    // The cells came with an opened file, or a paste brought cell tasks from
    // another workbook or program: the tasks their texts carry are not the
    // user's own.
    bool cellsFromFile = false;
    // Whether the user let those tasks start programs and open addresses:
    // asked before the first one does, then kept likewise.
    FileTaskConsent fileTaskLaunchConsent = FileTaskConsent::NotAsked;
};

// A change the user made that the file does not yet hold: the workbook is to
// be saved (modified) and counts as changed since it was opened (changed).
inline void MarkWorkbookChanged(WorkbookDoc& doc) {
    doc.modified = 1;
    doc.changed = 1;
}

extern const COLORREF kDefaultPalette[kPaletteSize];

// Makes a document and makes it the session's workbook (one the session held
// is deleted); null (kErrOutOfMemory) without memory.
WorkbookDoc* NewWorkbookDoc(Session& session);
// The same for the current session, for the callers not yet handed theirs.
WorkbookDoc* NewWorkbookDoc();
void DeleteWorkbookDoc(WorkbookDoc* doc);
// Makes the session's workbook, and each of its sheets, know the session:
// after the workbook came to it from another session.
void BindWorkbook(Session& session);
// A sheet of the workbook, constructed, not yet in its list; null
// (kErrOutOfMemory) without memory.
Worksheet* NewWorksheet(WorkbookDoc& book);

// Held while a long operation works on the open workbook and lets messages
// through (a recalculation looking for Escape): a request from another
// program that arrives meanwhile must neither replace nor close the workbook
// under it. Holds nest.
class WorkbookHold {
public:
    WorkbookHold();
    ~WorkbookHold();
    WorkbookHold(const WorkbookHold&) = delete;
    WorkbookHold& operator=(const WorkbookHold&) = delete;
};
// Whether some WorkbookHold is alive.
bool WorkbookHeld();

// n sheets with default names (the first active), the default fonts and style.
// Nothing for n < 1 (the file readers fill such a document). Returns 1.
int WorkbookNew(WorkbookDoc& doc, int n);
// Appends a sheet named `name` (cut to 39 characters) or the next default
// name. Null when memory runs out (kErrOutOfMemory) or the workbook already holds
// kMaxSheets sheets (error kErrTooManySheets).
Worksheet* WorkbookAddSheet(WorkbookDoc& doc, const WCHAR* name);
// String 2605 followed by the next default sheet number, which is incremented.
void WorkbookDefaultSheetName(WorkbookDoc& doc, WCHAR* out /* kSheetNameMax + 1 */);
void WorkbookSetActiveSheet(WorkbookDoc& doc, Worksheet* sheet);
// Makes sheet n active and selects its tab.
void ActivateSheet(WorkbookDoc& doc, int n);
void WorkbookDeleteSheet(WorkbookDoc& doc, int n);
// False when another sheet has the name (any letter case) or n names no sheet.
bool WorkbookRenameSheet(WorkbookDoc& doc, int n, const WCHAR* name);
int WorkbookFindSheet(const WorkbookDoc& doc, const WCHAR* name);
void WorkbookDefaultFontsStyles(WorkbookDoc& doc);

// Sheet n, or null for any index at or beyond the sheet count. Inline: the
// recalculation looks a sheet up for every reference it follows.
inline Worksheet* WorkbookSheet(const WorkbookDoc& doc, int n) {
    return doc.sheets.InRange(n) ? doc.sheets[n] : nullptr;
}
// The same on the open document (null without one).
inline Worksheet* DocumentSheet(int n) {
    const WorkbookDoc* doc = CurrentSession().document;
    return doc ? WorkbookSheet(*doc, n) : nullptr;
}
Worksheet* ActiveSheet();
// The session's active sheet; null without a workbook.
inline Worksheet* ActiveSheetOf(const Session& session) {
    return session.document ? session.document->activeSheet : nullptr;
}
// Style and font entries of the open workbook, bounds-checked (entry 0, or a
// default record, for an index outside the table).
const CellStyle& DocumentStyle(int index);
const FontRec& DocumentFont(int index);

// The formats of a sheet of the open workbook, over its style and font tables
// (sheet.h). With no workbook open nothing changes and every style reads as
// the default.
void SheetFormatSelection(Worksheet& sheet, const CellStyle& style, const StyleMask& styleMask, const FontRec& font,
                          const FontMask& fontMask);
void SheetGetSelectionFormat(const Worksheet& sheet, CellStyle& style, StyleMask& styleMask, FontRec& font,
                             FontMask& fontMask);
// The toolbar's toggle states: whether every cell of the selection has it.
bool SelectionHasAlignment(const Worksheet& sheet, int align);
bool SelectionIsBold(const Worksheet& sheet);
bool SelectionIsItalic(const Worksheet& sheet);
bool SelectionIsUnderlined(const Worksheet& sheet);
