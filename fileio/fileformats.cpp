#include "fileio/fileformats.h"

#include <algorithm>
#include <iterator>

#include "engine/edit/context.h"
#include "engine/model/apperror.h"
#include "engine/model/reference.h"
#include "engine/model/sheet.h"
#include "engine/model/workbook.h"
#include "engine/text/reftext.h"
#include "fileio/xls/biffwrite.h"
#include "fileio/text/textlayout.h"
#include "engine/model/session.h"
#include "fileio/native/native.h"
#include "fileio/pxl/pxl.h"
#include "fileio/streams/savetemp.h"
#include "fileio/streams/stream.h"
#include "fileio/text/textio.h"
#include "fileio/xls/xlsread.h"
#include "fileio/xls/xlswrite.h"
#include "fileio/xlsx/xlsxread.h"
#include "fileio/xlsx/xlsxwrite.h"
#include "platform/base/text.h"

namespace {

bool OpenNative(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes) {
    return WorkbookOpenNative(doc, path, notes ? &notes->newerWriter : nullptr);
}

// The other readers report a file they refuse through the pending error.
bool OpenText(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes) {
    WorkbookOpenText(doc, path, notes ? notes->textLayout : nullptr);
    return true;
}

bool OpenPxl(WorkbookDoc& doc, const WCHAR* path, OpenNotes*) {
    WorkbookOpenPxl(doc, path);
    return true;
}

bool OpenXls(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes) {
    WorkbookOpenXls(doc, path, notes ? &notes->excel : nullptr);
    return true;
}

// A workbook that stores no values for its formulas, or asks for them to be
// computed, has them computed as it opens, as the program that wrote it expects.
bool OpenXlsx(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes) {
    XlsReadNotes own;
    XlsReadNotes& excel = notes ? notes->excel : own;
    WorkbookOpenXlsx(doc, path, &excel);
    if (excel.recalculate && !AppErrorPending()) RecalcSession(*doc.session);
    return true;
}

void SaveNativeFile(WorkbookDoc& doc, const WCHAR* path, int32_t fullScreenZoom) {
    SaveFileReplacing(path, [&](FileStream& stream) {
        SaveContext context;
        context.stream = &stream;
        context.fullScreenZoom = fullScreenZoom;
        SaveNative(doc, context);
    });
}

void SavePxl(WorkbookDoc& doc, const WCHAR* path, int32_t) { WorkbookSavePxl(doc, path); }
// A text file in the device's own layout; callers that asked the user for
// one call WorkbookSaveText.
void SaveText(WorkbookDoc& doc, const WCHAR* path, int32_t) { WorkbookSaveText(doc, path, DeviceTextLayout()); }
void SaveXls(WorkbookDoc& doc, const WCHAR* path, int32_t) { WorkbookSaveXls(doc, path); }
void SaveXlsx(WorkbookDoc& doc, const WCHAR* path, int32_t) { WorkbookSaveXlsx(doc, path); }

// A text file holds the values of one sheet: it is imported into a workbook
// that stays untitled, and written from the active sheet. ".txt" files are
// listed under the same filter as ".csv" ones.
constexpr FileFormat kFormats[] = {
    {kFileNative, u".lu", 2, 1, OpenNative, SaveNativeFile, true, false, true},
    {kFileCsv, u".csv", 5, 5, OpenText, SaveText, false, true, false},
    {kFilePxl, u".pxl", 3, 2, OpenPxl, SavePxl, false, false, false, PxlFormulasAsValues},
    {kFileXls, u".xls", 4, 3, OpenXls, SaveXls, false, false, false, XlsFormulasAsValues},
    {kFileXlsx, u".xlsx", 6, 4, OpenXlsx, SaveXlsx, false, false, true},
    {kFileText, u".txt", 0, 0, OpenText, SaveText, false, true, false},
};

// Rows in kind order, so a kind is its row's index.
constexpr bool KindsInOrder() {
    for (size_t i = 0; i < std::size(kFormats); ++i)
        if (size_t(kFormats[i].kind) != i) return false;
    return true;
}
static_assert(KindsInOrder());

}  // namespace

std::span<const FileFormat> FileFormats() { return kFormats; }

std::u16string NamedFormulaCells(const WorkbookDoc& doc, const std::vector<CellPos>& first, int32_t count,
                                 int32_t* more) {
    const size_t named = size_t(count) <= first.size() ? first.size() : std::min(first.size(), kNamedFormulaCells);
    std::u16string text;
    for (size_t i = 0; i < named; ++i) {
        const CellPos& at = first[i];
        WCHAR ref[kRefTextMax];
        int n = 0;
        if (at.sheet >= 0 && at.sheet < doc.sheets.size) {
            const WCHAR* name = doc.sheets[at.sheet]->name;
            n = SheetPrefixToText(name, name, false, ref);
        }
        CellToText(PackedCell{uint16_t(at.row), uint16_t(at.col)}, ref + n, false);
        text += (i ? u", " : u"") + std::u16string(ref);
    }
    *more = count - int32_t(named);
    return text;
}

const FileFormat& FileFormatOf(int kind) {
    return kind >= 0 && size_t(kind) < std::size(kFormats) ? kFormats[kind] : kFormats[kFileNative];
}

bool PathNamesFormat(const WCHAR* path) {
    if (!path) return false;
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    const WCHAR* dot = wcsrchr(name, u'.');
    if (!dot) return true;
    for (const FileFormat& f : kFormats)
        if (_wcsicmp(dot, f.extension) == 0) return true;
    return false;
}

int FileKindOfPath(const WCHAR* path) {
    if (!path) return kFileNative;
    const WCHAR* dot = wcsrchr(path, u'.');
    if (!dot) return kFileNative;
    for (const FileFormat& f : kFormats)
        if (_wcsicmp(dot, f.extension) == 0) return f.kind;
    return kFileNative;
}

const char16_t* ExtensionOfOpenFilter(uint32_t filter) {
    for (const FileFormat& f : kFormats)
        if (f.openFilter != 0 && f.openFilter == filter) return f.extension;
    return kFormats[kFileNative].extension;
}

const char16_t* ExtensionOfSaveFilter(uint32_t filter) {
    for (const FileFormat& f : kFormats)
        if (f.saveFilter != 0 && f.saveFilter == filter) return f.extension;
    return kFormats[kFileNative].extension;
}
