#include "fileio/workbook_file.h"

#include <string>

#include "engine/model/apperror.h"
#include "engine/edit/context.h"
#include "engine/model/password.h"
#include "engine/model/workbook.h"
#include "fileio/fileformats.h"
#include "platform/base/text.h"

bool WorkbookSave(WorkbookDoc& doc, const WCHAR* path, int kind, int32_t fullScreenZoom) {
    // A kind without a row, or a format without a writer, writes nothing.
    if (kind < 0 || size_t(kind) >= FileFormats().size()) return false;
    const FileFormat& format = FileFormatOf(kind);
    if (!format.Writable()) return false;
    format.save(doc, path, fullScreenZoom);
    return true;
}

bool WorkbookOpen(Session& session, const WCHAR* path, OpenNotes* notes) {
    if (!path) {
        SetAppError(kErrFileOpen);
        return false;
    }
    const FileFormat& format = FileFormatOf(FileKindOfPath(path));
    // The file is read into a session of its own while the open workbook
    // waits in `session`, untouched; the new session takes its place only
    // once the file is read. The readers fill the session of the workbook
    // they are handed: the current one stays as it is.
    Session* fresh = NewSession();
    bool ok = false;
    if (WorkbookDoc* doc = NewWorkbookDoc(*fresh)) {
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
    if (ok) SwapSessions(session, *fresh);
    // Now the workbook that was open when the file was read well, or the
    // refused one.
    DeleteSession(fresh);
    return ok;
}

bool WorkbookOpen(const WCHAR* path, OpenNotes* notes) { return WorkbookOpen(CurrentSession(), path, notes); }
