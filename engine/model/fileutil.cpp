/*
 * Small path and file helpers over the Windows API.
 */
#include "engine/model/fileutil.h"

#include "platform/base/codepage.h"
#include "platform/base/text.h"
#include "platform/kernel/files.h"

const WCHAR* FileNameOfPath(const WCHAR* path) {
    if (!path) return path;
    const WCHAR* name = path;
    // name moves past the last backslash or slash; a path with neither is returned whole.
    for (const WCHAR* p = path; *p; ++p)
        if (*p == u'\\' || *p == u'/') name = p + 1;
    return name;
}

bool FileExists(const WCHAR* path) {
    if (!path || !*path) return false;
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void MakeFilterString(WCHAR* text) {
    if (!text) return;
    // Each '|' becomes a terminator, in place, giving a NUL-separated list.
    for (; *text; ++text)
        if (*text == u'|') *text = 0;
}

bool IsCodePageAvailable(UINT codePage) {
    // A code page counts as available when converting a short ASCII sample through it succeeds.
    WCHAR buffer[100];
    return MultiByteToWideChar(codePage, MB_PRECOMPOSED, "sheet", -1, buffer, 100) != 0;
}
