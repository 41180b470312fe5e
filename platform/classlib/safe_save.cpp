/*
 * Implements the save-beside scheme: the temporary name is the target path plus a fixed suffix,
 * and `write` fills that file. The rename over the target happens only after the file closes
 * without error.
 */
#include "platform/classlib/safe_save.h"

#include "platform/base/error.h"
#include "platform/kernel/files.h"
#include "platform/kernel/save_file.h"

CString SaveBesideTempName(const char16_t* path) { return CString(path) + u".~sav"; }

void SaveFileBeside(const char16_t* path, const std::function<void(CFile& file)>& write) {
    CString temp = SaveBesideTempName(path);
    CFile file;
    HANDLE h = files::CreateSaveTemporary(std::u16string(temp.View()), GENERIC_READ | GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) {
        const LONG os = LONG(GetLastError());
        throw CFileException(CFileException::OsErrorToException(os), os, path);
    }
    file.m_hFile = h;
    try {
        write(file);
        file.Close();
        if (!MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING))
            CFileException::ThrowOsError(LONG(GetLastError()), path);
    } catch (...) {
        // Closes the handle before deleting the temporary file, then rethrows the original
        // exception.
        file.Abort();
        DeleteFileW(temp);
        throw;
    }
}
