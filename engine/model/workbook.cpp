/*
 * Creates and tears down the session's workbook, and keeps its sheet list, defined names and
 * formula records consistent as sheets come and go. NewWorkbookDoc replaces the session's document
 * and allocates the name, task and variable arrays; WorkbookNew then adds sheets, number formats,
 * fonts and the default style. Deleting a sheet renumbers the sheets after it, shifts the origin
 * sheet of the formula records in the recalculation chain, and rewrites every formula-pool program
 * and defined name. The destructor frees what the array elements own before the arrays themselves.
 * A file-wide counter backs WorkbookHold, and the selection helpers read styles and fonts through
 * the sheet's book.
 */
#include "engine/model/workbook.h"

#include <string.h>

#include <cassert>

#include "engine/model/bytecode.h"
#include "engine/model/host.h"
#include "engine/model/pool.h"
#include "engine/model/recalcchain.h"
#include "engine/model/reference.h"
#include "engine/model/session.h"
#include "engine/res/ids.h"
#include "engine/model/strings.h"
#include "platform/base/codepage.h"
#include "platform/base/text.h"

// NewWorkbookDoc copies these kPaletteSize entries into each new document's palette.
const COLORREF kDefaultPalette[kPaletteSize] = {
    RGB(0x00, 0x00, 0x00), RGB(0xFF, 0xFF, 0xFF), RGB(0xFF, 0x00, 0x00), RGB(0x00, 0xFF, 0x00), RGB(0x00, 0x00, 0xFF),
    RGB(0xFF, 0xFF, 0x00), RGB(0xFF, 0x00, 0xFF), RGB(0x00, 0xFF, 0xFF), RGB(0x80, 0x00, 0x00), RGB(0x00, 0x80, 0x00),
    RGB(0x00, 0x00, 0x80), RGB(0x80, 0x80, 0x00), RGB(0x80, 0x00, 0x80), RGB(0x00, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0xFF), RGB(0x80, 0x20, 0x60), RGB(0xFF, 0xFF, 0xC0), RGB(0xA0, 0xE0, 0xE0),
    RGB(0x60, 0x00, 0x80), RGB(0xFF, 0x80, 0x80), RGB(0x00, 0x80, 0xC0), RGB(0xC0, 0xC0, 0xFF), RGB(0x00, 0x00, 0x80),
    RGB(0xFF, 0x00, 0xFF), RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0xFF, 0xFF), RGB(0x80, 0x00, 0x80), RGB(0x80, 0x00, 0x00),
    RGB(0x00, 0x80, 0x80), RGB(0x00, 0x00, 0xFF), RGB(0x00, 0xCC, 0xFF), RGB(0x69, 0xFF, 0xFF), RGB(0xCC, 0xFF, 0xCC),
    RGB(0xFF, 0xFF, 0x99), RGB(0xA6, 0xCA, 0xF0), RGB(0xCC, 0x99, 0xCC), RGB(0xCC, 0x99, 0xFF), RGB(0xDD, 0xDD, 0xDD),
    RGB(0x33, 0x66, 0xFF), RGB(0x33, 0xCC, 0xCC), RGB(0x33, 0x99, 0x33), RGB(0x99, 0x99, 0x33), RGB(0x99, 0x66, 0x33),
    RGB(0x99, 0x66, 0x66), RGB(0x66, 0x66, 0x99), RGB(0x96, 0x96, 0x96), RGB(0x33, 0x33, 0xCC), RGB(0x33, 0x66, 0x66),
    RGB(0x00, 0x33, 0x00), RGB(0x33, 0x33, 0x00), RGB(0x66, 0x33, 0x00), RGB(0x99, 0x33, 0x66), RGB(0x33, 0x33, 0x99),
    RGB(0x42, 0x42, 0x42),
};

void TaskRecInit(TaskRec& task) {
    // The whole record is reset to its member defaults first, overwriting old text pointers
    // without freeing them.
    task = TaskRec{};
    task.trigger.type = 0;
    task.trigger.range.col1 = -1;
}

void InitArrayElements(DefinedName* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) first[i] = DefinedName{};
}

void InitArrayElements(TaskRec* first, int32_t count) {
    // Elements go through TaskRecInit rather than plain default construction, so their trigger
    // fields get its values.
    for (int32_t i = 0; i < count; ++i) TaskRecInit(first[i]);
}

namespace {

template <class T>
TypedArray<T>* NewArrayHeader() {
    // Returns null when allocation fails; NewWorkbookDoc checks all three headers together.
    return EngineNew<TypedArray<T>>();
}

void CopySheetName(Worksheet& sheet, const WCHAR* name) {
    int n = 0;
    // Copies up to kSheetNameMax units and stops at the first NUL; a null name leaves an empty
    // name. The terminator can land at index kSheetNameMax, so the buffer holds kSheetNameMax + 1
    // units.
    for (; name && name[n] && n < kSheetNameMax; ++n) sheet.name[n] = name[n];
    sheet.name[n] = 0;
}

}  // namespace

WorkbookDoc* NewWorkbookDoc(Session& session) {
    // One document at a time: a caller that did not delete the old one would
    // otherwise leave its sheets and formula records behind.
    if (WorkbookDoc* was = session.document) DeleteWorkbookDoc(was);
    WorkbookDoc* doc = EngineNew<WorkbookDoc>();
    if (!doc) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    // The document becomes the session's before anything else can fail: DeleteWorkbookDoc below
    // undoes it, and the destructor clears session->document again.
    session.document = doc;
    // This must be set before any DeleteWorkbookDoc, because the destructor dereferences session.
    doc->session = &session;
    doc->codePage = GetACP();
    RecalcChainInit(session.chain);
    doc->names = NewArrayHeader<DefinedName>();
    doc->tasks = NewArrayHeader<TaskRec>();
    doc->variables = NewArrayHeader<TaskVariable>();
    // One failed header undoes the whole document; the destructor skips the headers that are null.
    if (!doc->names || !doc->tasks || !doc->variables) {
        SetAppError(kErrOutOfMemory);
        DeleteWorkbookDoc(doc);
        return nullptr;
    }
    Host().LoadGlobalTasks(*doc);
    for (int i = 0; i < kPaletteSize; ++i) doc->palette[i] = kDefaultPalette[i];
    return doc;
}

WorkbookDoc* NewWorkbookDoc() { return NewWorkbookDoc(CurrentSession()); }

void BindWorkbook(Session& session) {
    WorkbookDoc* doc = session.document;
    if (!doc) return;
    doc->session = &session;
    // Every sheet is rebound, not only the active one.
    for (int32_t i = 0; i < doc->sheets.size; ++i) doc->sheets[i]->session = &session;
}

Worksheet* NewWorksheet(WorkbookDoc& book) {
    Worksheet* sheet = EngineNew<Worksheet>();
    if (!sheet) {
        SetAppError(kErrOutOfMemory);
        return nullptr;
    }
    // SheetCtor is handed the book's session, so book.session must already be set, as
    // NewWorkbookDoc does.
    SheetCtor(*sheet, book, *book.session);
    // A function-level static shared by every workbook: serials keep rising across documents, and
    // the first sheet ever made gets 1.
    static uint32_t lastSerial = 0;
    sheet->serial = ++lastSerial;
    return sheet;
}

WorkbookDoc::~WorkbookDoc() {
    // The password keys the workbook's file; it leaves no trace in freed memory.
    explicit_bzero(password, sizeof password);
    Host().RemoveTaskMenu();
    if (tasks) {
        for (int32_t i = 0; i < tasks->size; ++i) {
            TaskRec& t = (*tasks)[i];
            // Each task's private-heap texts are freed one by one before the array storage goes.
            HeapFreeBlock(t.name);
            HeapFreeBlock(t.text);
            HeapFreeBlock(t.menuText);
        }
        ArrayFree(*tasks);
    }
    if (variables) {
        for (int32_t i = 0; i < variables->size; ++i) {
            TaskVariable& v = (*variables)[i];
            HeapFreeBlock(v.name);
            // Passing false relies on a variable's formula record not being in the chain;
            // ReleaseValue asserts this.
            ReleaseValue(*session, v.value, false);
        }
        ArrayFree(*variables);
    }
    if (names) {
        for (int32_t i = 0; i < names->size; ++i) {
            HeapFreeBlock((*names)[i].name);
            HeapFreeBlock((*names)[i].program);
        }
        ArrayFree(*names);
    }
    // The array headers go only after their elements were freed.
    FreePtrMember(&variables);
    FreePtrMember(&tasks);
    FreePtrMember(&names);
    for (int32_t i = 0; i < sheets.size; ++i) DeleteWorksheet(sheets[i]);
    for (int32_t i = 0; i < numberFormats.size; ++i) FreeNumberFormatTexts(numberFormats[i]);
    // Cleared only while this is still the session's document, so deleting a workbook that was
    // already replaced leaves the new one in place.
    if (session->document == this) session->document = nullptr;
    ArrayFree(numberFormats);
    ArrayFree(styles);
    ArrayFree(fonts);
    ArrayFree(sheets);
}

void DeleteWorkbookDoc(WorkbookDoc* doc) { EngineDelete(doc); }

namespace {
// Window thread only, as the workbook itself.
int32_t g_holds = 0;
}  // namespace

// Holds only count, so nested holds stack: WorkbookHeld stays true until the last one is
// destroyed.
WorkbookHold::WorkbookHold() { ++g_holds; }

WorkbookHold::~WorkbookHold() {
    assert(g_holds > 0);
    --g_holds;
}

bool WorkbookHeld() { return g_holds > 0; }

int WorkbookNew(WorkbookDoc& doc, int n) {
    // For n < 1 the document is left untouched and 1 is still returned.
    if (n < 1) return 1;
    for (int i = 0; i < n; ++i)
        if (!WorkbookAddSheet(doc, nullptr)) break;
    // The first sheet becomes active only when at least one sheet exists.
    if (doc.sheets.size > 0) WorkbookSetActiveSheet(doc, doc.sheets[0]);
    AddDefaultNumberFormats(doc);
    WorkbookDefaultFontsStyles(doc);
    return 1;
}

Worksheet* WorkbookAddSheet(WorkbookDoc& doc, const WCHAR* name) {
    // The limit is checked before anything is allocated.
    if (doc.sheets.size >= kMaxSheets) {
        SetAppError(kErrTooManySheets);
        return nullptr;
    }
    Worksheet* sheet = NewWorksheet(doc);
    if (!sheet) return nullptr;
    // The index is the append position, so a sheet's index matches its place in the list.
    sheet->index = doc.sheets.size;
    if (!PtrArraySetAtGrow(doc.sheets, doc.sheets.size, sheet)) {
        SetAppError(kErrOutOfMemory);
        // A sheet that never got into the list is deleted here.
        DeleteWorksheet(sheet);
        return nullptr;
    }
    // Naming comes only after a successful append, so a failed add never uses up a default sheet
    // number.
    if (name) {
        CopySheetName(*sheet, name);
    } else {
        WCHAR buffer[kSheetNameMax + 1];
        WorkbookDefaultSheetName(doc, buffer);
        CopySheetName(*sheet, buffer);
    }
    return sheet;
}

void WorkbookDefaultSheetName(WorkbookDoc& doc, WCHAR* out) {
    std::u16string base = EngineString(IDS_DEFAULT_SHEET_NAME);
    // The base is cut to 30 units before the number is added, then the whole name to
    // kSheetNameMax: base "ABC" with nextSheetNumber 12 gives "ABC12", and the counter moves to
    // 13.
    if (base.size() > 30) base.resize(30);
    std::u16string name = base + FormatW(u"%d", int(doc.nextSheetNumber));
    if (name.size() > size_t(kSheetNameMax)) name.resize(kSheetNameMax);
    name.copy(out, name.size());
    // std::u16string::copy adds no terminator, so it is written here; out must hold kSheetNameMax
    // + 1 units.
    out[name.size()] = 0;
    // The counter only ever rises: deleting a sheet does not lower it, so default numbers are not
    // reused.
    ++doc.nextSheetNumber;
}

void WorkbookSetActiveSheet(WorkbookDoc& doc, Worksheet* sheet) { doc.activeSheet = sheet; }

void ActivateSheet(WorkbookDoc& doc, int n) {
    Worksheet* sheet = WorkbookSheet(doc, n);
    // An index with no sheet changes nothing, and the tab bar is left alone.
    if (!sheet) return;
    WorkbookSetActiveSheet(doc, sheet);
    Host().SheetTabBarSelectTab(n);
}

namespace {

// Sheet `sheet` was deleted: every program of the workbook that can hold 3-D
// references is adjusted (AdjustTokensForSheetDelete), the FormulaPool's
// items and the defined names' programs of doc (null: the pool's only).
void AdjustProgramsForSheetDelete(WorkbookDoc& doc, int sheet) {
    Pool& pool = doc.session->formulaPool;
    PoolDetachFreeList(pool);
    for (int32_t i = 0; i < pool.slots.size; ++i)
        if (pool.slots[i]) AdjustTokensForSheetDelete(static_cast<uint8_t*>(pool.slots[i]), sheet);
    PoolRebuildFreeList(pool);
    // Names are adjusted as cell formulas are, or a name would silently point
    // at another sheet or past the last one.
    if (!doc.names) return;
    for (int32_t i = 0; i < doc.names->size; ++i) {
        DefinedName& name = (*doc.names)[i];
        // Programs are adjusted before the scope test, so this includes names of the deleted
        // sheet, whose program is then freed.
        AdjustTokensForSheetDelete(name.program, sheet);
        // The sheet's own names go with it, deleted and seen by no formula;
        // those of the sheets after it follow their sheets.
        if (name.sheet == sheet) {
            // FreeCodeBlob also releases the program's token references; the entry keeps its place
            // in the table with a null program.
            FreeCodeBlob(*doc.session, name.program);
            name.program = nullptr;
            name.sheet = kNoScope;
        } else if (name.sheet > sheet) {
            // Deleting sheet 2 moves a name scoped to sheet 4 to sheet 3, matching the renumbered
            // sheets; kWorkbookScope and kNoScope are negative and stay as they are.
            --name.sheet;
        }
    }
}

}  // namespace

void WorkbookDeleteSheet(WorkbookDoc& doc, int n) {
    Worksheet* sheet = WorkbookSheet(doc, n);
    if (!sheet) return;
    // The active pointer is cleared before the sheet is deleted, so it never dangles.
    if (doc.activeSheet == sheet) doc.activeSheet = nullptr;
    DeleteWorksheet(sheet);
    PtrArrayRemoveAt(doc.sheets, n, 1);
    // Sheets after n move down one place, and each one's index is rewritten to its new position.
    for (int32_t i = n; i < doc.sheets.size; ++i) doc.sheets[i]->index = i;
    RecalcChain& chain = doc.session->chain;
    for (FormulaRec* r = chain.anchor.Next(); r; r = r->Next())
        if (r->origin.sheet >= n) --r->origin.sheet;
    AdjustProgramsForSheetDelete(doc, n);
    Host().SheetTabBarRemoveTab(n);
    // Sheet 0 becomes active after any delete; with no sheets left, activeSheet stays null.
    if (doc.sheets.size > 0) ActivateSheet(doc, 0);
}

bool WorkbookRenameSheet(WorkbookDoc& doc, int n, const WCHAR* name) {
    Worksheet* sheet = WorkbookSheet(doc, n);
    if (!sheet || !name) return false;
    WCHAR cut[kSheetNameMax + 1];
    // The name is cut to kSheetNameMax first, so uniqueness is checked on the name as it will be
    // stored.
    lstrcpynW(cut, name, kSheetNameMax + 1);
    for (int32_t i = 0; i < doc.sheets.size; ++i)
        if (i != n && _wcsicmp(doc.sheets[i]->name, cut) == 0) return false;
    CopySheetName(*sheet, cut);
    return true;
}

int WorkbookFindSheet(const WorkbookDoc& doc, const WCHAR* name) {
    if (!name) return -1;
    // The first sheet whose name matches, ignoring case, wins; -1 for a null name or no match.
    for (int32_t i = 0; i < doc.sheets.size; ++i)
        if (_wcsicmp(doc.sheets[i]->name, name) == 0) return i;
    return -1;
}

void WorkbookDefaultFontsStyles(WorkbookDoc& doc) {
    struct Def {
        const char16_t* face;
        uint16_t attributes, weight;
        uint8_t reserved;
    } defs[] = {
        {u"Tahoma", 0, 400, 0x37}, {u"Arial", 1, 700, 0}, {u"Arial", 2, 400, 0},
        {u"Arial", 3, 700, 0},     {u"Arial", 3, 700, 0}, {u"Arial", 0, 400, 0},
    };
    // Entries are appended in order, so each font's index is its position in defs plus the table's
    // earlier size.
    for (const Def& d : defs) {
        FontRec f;
        f.reserved = d.reserved;
        f.attributes = d.attributes;
        f.height = 200;
        f.color = kAutomaticColor;
        f.weight = d.weight;
        f.pitchAndFamily = 0;
        f.charSet = 1;
        SetFontFace(f, d.face);
        // Appended as they are: fonts 3 and 4 are equal and both exist.
        ArraySetAtGrow(doc.fonts, doc.fonts.size, f);
    }
    CellStyle s;
    SetStyleLocked(s, true);
    SetStylePatternColor(s, 64);
    SetStyleBackgroundColor(s, 65);
    SetStyleVAlign(s, 2);
    // One default style is appended after the fonts.
    ArraySetAtGrow(doc.styles, doc.styles.size, s);
}

Worksheet* ActiveSheet() {
    WorkbookDoc* doc = CurrentSession().document;
    return doc ? doc->activeSheet : nullptr;
}

namespace {

// The open workbook's tables; empty ones when none is open.
const StyleTable& DocumentStyles() {
    // A function-level static lets callers keep a valid reference even when no document is open.
    static const StyleTable kNone;
    WorkbookDoc* doc = CurrentSession().document;
    return doc ? doc->styles : kNone;
}

const FontTable& DocumentFonts() {
    static const FontTable kNone;
    WorkbookDoc* doc = CurrentSession().document;
    return doc ? doc->fonts : kNone;
}

// The format the selection's cells share, for the toolbar's toggle states.
struct SelectionFormat {
    CellStyle style;
    StyleMask styleMask;
    FontRec font;
    FontMask fontMask;
};

SelectionFormat GetSelectionFormat(const Worksheet& sheet) {
    // Each toggle query below makes one full read of the selection's format.
    SelectionFormat x;
    SheetGetSelectionFormat(sheet, x.style, x.styleMask, x.font, x.fontMask);
    return x;
}

}  // namespace

const CellStyle& DocumentStyle(int index) { return StyleAt(DocumentStyles(), index); }

const FontRec& DocumentFont(int index) { return FontAt(DocumentFonts(), index); }

void SheetFormatSelection(Worksheet& sheet, const CellStyle& style, const StyleMask& styleMask, const FontRec& font,
                          const FontMask& fontMask) {
    WorkbookDoc& doc = *sheet.book;
    SheetApplyFormat(sheet, doc.styles, doc.fonts, sheet.selection.range, style, styleMask, font, fontMask);
}

void SheetGetSelectionFormat(const Worksheet& sheet, CellStyle& style, StyleMask& styleMask, FontRec& font,
                             FontMask& fontMask) {
    const WorkbookDoc& doc = *sheet.book;
    SheetGetSelectionFormat(sheet, doc.styles, doc.fonts, style, styleMask, font, fontMask);
}

bool SelectionHasAlignment(const Worksheet& sheet, int align) {
    const SelectionFormat x = GetSelectionFormat(sheet);
    // A cleared mask flag gives false whatever the merged style holds.
    return x.styleMask.flags[kMaskHAlign] && StyleHAlign(x.style) == align;
}

bool SelectionIsBold(const Worksheet& sheet) {
    const SelectionFormat x = GetSelectionFormat(sheet);
    // Bold means weight exactly 700; any other weight reads as not bold.
    return x.fontMask.flags[kFontMaskBold] && x.font.weight == 700;
}

bool SelectionIsItalic(const Worksheet& sheet) {
    const SelectionFormat x = GetSelectionFormat(sheet);
    return x.fontMask.flags[kFontMaskItalic] && (x.font.attributes & kFontItalic);
}

bool SelectionIsUnderlined(const Worksheet& sheet) {
    const SelectionFormat x = GetSelectionFormat(sheet);
    return x.fontMask.flags[kFontMaskUnderline] && x.font.underline != 0;
}

void AddDefaultNumberFormats(WorkbookDoc& doc) {
    // Formats above the stored index count as the user's own.
    doc.lastBuiltInFormat = AppendDefaultNumberFormats(doc.numberFormats, TheLocale());
}

// With lastBuiltInFormat 40, index 41 is a user format and 40 is not.
bool IsUserNumberFormat(const WorkbookDoc& doc, int32_t index) { return index > doc.lastBuiltInFormat; }

bool DeleteNumberFormat(WorkbookDoc& doc, int32_t index) {
    return DeleteNumberFormatFrom(doc.numberFormats, doc.styles, doc.lastBuiltInFormat, index);
}
