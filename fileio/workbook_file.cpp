#include "fileio/workbook_file.h"

#include <string>

#include "engine/model/apperror.h"
#include "engine/edit/context.h"
#include "engine/model/password.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "fileio/native.h"
#include "fileio/stream.h"
#include "fileio/textio.h"
#include "fileio/xlsread.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

HANDLE OpenForReading(const WCHAR* path) {
    HANDLE h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) SetAppError(kErrFileOpen);
    return h;
}

}  // namespace

bool WorkbookSave(WorkbookDoc& doc, const WCHAR* path, int kind, int32_t fullScreenZoom) {
    // A kind without a row, or a format without a writer, writes nothing.
    if (kind < 0 || size_t(kind) >= FileFormats().size()) return false;
    const FileFormat& format = FileFormatOf(kind);
    if (!format.Writable()) return false;
    format.save(doc, path, fullScreenZoom);
    return true;
}

bool WorkbookOpenNative(WorkbookDoc& doc, const WCHAR* path, OpenNotes* notes) {
    HANDLE h = OpenForReading(path);
    if (h == INVALID_HANDLE_VALUE) return false;
    FileStream stream(h);
    LoadContext context;
    InitLoadContext(context, 0, &stream, nullptr, nullptr);
    DWORD high = 0;
    DWORD size = GetFileSize(h, &high);
    context.dataLength = high ? kUnknownLength - 1 : size;
    bool ok = LoadNative(doc, context);
    if (notes) notes->newerWriter = context.newerWriter != 0;
    CloseHandle(h);
    return ok;
}

void WorkbookOpenCsv(WorkbookDoc& doc, const WCHAR* path) {
    HANDLE h = OpenForReading(path);
    if (h == INVALID_HANDLE_VALUE) return;
    FileStream stream(h);
    LoadContext context;
    InitLoadContext(context, 0, &stream, nullptr, nullptr);
    ImportCsv(doc, context);
    CloseHandle(h);
}

bool WorkbookOpen(const WCHAR* path, OpenNotes* notes) {
    if (!path) {
        SetAppError(kErrFileOpen);
        return false;
    }
    const FileFormat& format = FileFormatOf(FileKindOfPath(path));
    ParkedWorkbook parked;
    ParkWorkbook(parked);
    bool ok = false;
    if (WorkbookDoc* doc = NewWorkbookDoc()) {
        WorkbookNew(*doc, format.import ? 1 : 0);
        ok = format.open(*doc, path, notes);
        ok = ok && AppErrorPending() == 0 && doc->sheets.size > 0;
        if (ok) {
            // A path too long to keep leaves the workbook untitled rather
            // than naming another file.
            const int room = int(sizeof doc->path / sizeof doc->path[0]);
            if (!format.import && int(wcslen(path)) < room) lstrcpynW(doc->path, path, room);
            doc->cellsFromFile = true;
            doc->nextSheetNumber = doc->sheets.size + 1;
            doc->modified = 0;
        }
    }
    if (!ok) {
        RestoreParkedWorkbook(parked);
        return false;
    }
    DropParkedWorkbook(parked);
    return true;
}
