#include "fileio/workbook_file.h"

#include <string>

#include "engine/apperror.h"
#include "engine/context.h"
#include "engine/fileutil.h"
#include "engine/password.h"
#include "engine/workbook.h"
#include "fileio/native.h"
#include "fileio/pxl.h"
#include "fileio/stream.h"
#include "fileio/textio.h"
#include "fileio/xlsread.h"
#include "fileio/xlswrite.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

namespace {

// Attempts at a free temporary name before the save gives up.
constexpr int kTemporaryNames = 64;

size_t FolderEnd(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? 0 : slash + 1;
}

// Makes a new, empty temporary file beside path and closes it; its name in
// `temporary`. With makeFolder a missing folder is created (one level).
bool CreateTemporary(const std::u16string& path, bool makeFolder, std::u16string& temporary) {
    bool folderMade = !makeFolder;
    for (int n = 0; n < kTemporaryNames;) {
        temporary = path + u".~" + FormatW(u"%d", n);
        HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) {
            ++n;
            continue;
        }
        size_t end = FolderEnd(path);
        if (e != ERROR_PATH_NOT_FOUND || folderMade || end < 2) break;
        folderMade = true;
        CreateDirectoryW(path.substr(0, end - 1).c_str(), nullptr);
    }
    return false;
}

HANDLE OpenForReading(const WCHAR* path) {
    HANDLE h = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) SetAppError(kErrFileOpen);
    return h;
}

}  // namespace

void SaveThroughTemporary(const WCHAR* path, int cannotCreate, bool makeFolder,
                          const std::function<void(const WCHAR* temporary)>& write) {
    if (!path || !*path) {
        SetAppError(cannotCreate);
        return;
    }
    // A target that cannot be replaced is refused before anything is written.
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        SetAppError(cannotCreate);
        return;
    }
    std::u16string temporary;
    if (!CreateTemporary(path, makeFolder, temporary)) {
        SetAppError(cannotCreate);
        return;
    }
    write(temporary.c_str());
    if (AppErrorPending()) {
        DeleteFileW(temporary.c_str());
        return;
    }
    if (!MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        SetAppError(cannotCreate);
    }
}

void SaveFileReplacing(const WCHAR* path, const std::function<void(FileStream&)>& write) {
    SaveThroughTemporary(path, kErrFileCreate, true, [&](const WCHAR* temporary) {
        HANDLE h = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            SetAppError(kErrFileCreate);
            return;
        }
        {
            FileStream stream(h);
            write(stream);
        }
        if (!AppErrorPending() && !FlushFileBuffers(h)) SetFileWriteError();
        CloseHandle(h);
    });
}

void WorkbookSave(WorkbookDoc& doc, const WCHAR* path, int kind, int32_t fullScreenZoom) {
    switch (kind) {
    case kFileNative:
        SaveFileReplacing(path, [&](FileStream& stream) {
            SaveContext context;
            context.stream = &stream;
            context.fullScreenZoom = fullScreenZoom;
            SaveNative(doc, context);
        });
        break;
    case kFilePxl: WorkbookSavePxl(doc, path); break;
    case kFileXls: WorkbookSaveXls(doc, path); break;
    default:
        // There is no text writer.
        break;
    }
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
    const int kind = FileKindOfPath(path);
    ParkedWorkbook parked;
    ParkWorkbook(parked);
    bool ok = false;
    if (WorkbookDoc* doc = NewWorkbookDoc()) {
        WorkbookNew(*doc, kind == kFileCsv ? 1 : 0);
        switch (kind) {
        case kFileNative:
            ok = WorkbookOpenNative(*doc, path, notes);
            break;
        case kFileCsv:
            WorkbookOpenCsv(*doc, path);
            ok = true;
            break;
        case kFilePxl:
            WorkbookOpenPxl(*doc, path);
            ok = true;
            break;
        case kFileXls:
            WorkbookOpenXls(*doc, path, notes ? &notes->excel : nullptr);
            ok = true;
            break;
        }
        ok = ok && AppErrorPending() == 0 && doc->sheets.size > 0;
        if (ok) {
            // A path too long to keep leaves the workbook untitled rather
            // than naming another file.
            const int room = int(sizeof doc->path / sizeof doc->path[0]);
            if (kind != kFileCsv && int(wcslen(path)) < room) lstrcpynW(doc->path, path, room);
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
