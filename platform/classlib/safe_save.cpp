#include "platform/classlib/safe_save.h"

#include "platform/base/error.h"
#include "platform/kernel/files.h"

CString SaveBesideTempName(const char16_t* path) { return CString(path) + u".~sav"; }

void SaveFileBeside(const char16_t* path, const std::function<void(CFile& file)>& write) {
    CString temp = SaveBesideTempName(path);
    CFile file;
    CFileException error;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive, &error)) {
        error.m_strFileName = path;
        throw error;
    }
    try {
        write(file);
        file.Close();
        if (!MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING)) CFileException::ThrowOsError(LONG(GetLastError()), path);
    } catch (...) {
        file.Abort();
        DeleteFileW(temp);
        throw;
    }
}
