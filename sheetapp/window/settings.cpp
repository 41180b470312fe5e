#include "sheetapp/window/settings.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/formula/functable.h"
#include "platform/base/endian.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/kernel/documents.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/registry.h"
#include "sheetapp/window/app.h"
#include "sheetapp/window/bandbars.h"
#include "sheetapp/window/customlists.h"
#include "sheetapp/res/ids.h"
#include "sheetapp/window/programname.h"

namespace {

// The full-screen zoom is used as a divisor; the Options dialog keeps it in
// this range, and a value from the registry is held to it too.
constexpr int32_t kMinZoom = 25, kMaxZoom = 200;

bool ReadDword(HKEY key, const WCHAR* name, int32_t* out) {
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        size != sizeof value)
        return false;
    *out = int32_t(value);
    return true;
}

// A REG_SZ of at most `capacity` - 1 characters into out (terminated);
// false, and out untouched, when it is missing or longer.
bool ReadText(HKEY key, const WCHAR* name, WCHAR* out, size_t capacity) {
    std::u16string buffer(capacity, u'\0');
    DWORD type = 0, size = DWORD((capacity - 1) * sizeof(WCHAR));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) != ERROR_SUCCESS)
        return false;
    size_t units = std::min<size_t>(size / sizeof(WCHAR), capacity - 1);
    buffer[units] = 0;
    lstrcpynW(out, buffer.c_str(), int(capacity));
    return true;
}

void WriteDword(HKEY key, const WCHAR* name, int32_t value) {
    DWORD v = DWORD(value);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

void WriteText(HKEY key, const WCHAR* name, const WCHAR* text) {
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   DWORD((wcslen(text) + 1) * sizeof(WCHAR)));
}

// The dialogs' folder as read back. A host folder is kept by its host path
// (the name it had lasts only for the run that mapped it) and is mapped again;
// when it is gone the folder stays as it was. A device folder is taken as it
// is: a card may come back, and the dialog starts elsewhere while it is away.
void TakeFolder(WCHAR (&docDir)[kPathMax], const WCHAR* kept) {
    std::u16string folder = kept;
    if (!folder.empty() && folder[0] == u'/') folder = device::MapHostFolder(Utf16ToUtf8(folder), nullptr);
    if (folder.empty() || folder.size() >= size_t(kPathMax)) return;
    lstrcpynW(docDir, folder.c_str(), kPathMax);
}

const WCHAR* const kRecentValueNames[kRecentFileCount] = {u"RecFile1", u"RecFile2", u"RecFile3", u"RecFile4"};

}  // namespace

void LoadSettings(App& app) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    int32_t value = 0;
    if (ReadDword(key, u"FmlBar", &value)) app.formulaBar.shown = value != 0;
    ReadDword(key, u"MoveEnter", &app.moveEnter);
    ReadDword(key, u"DFSZoom", &app.fullScreenZoomLimit);
    if (ReadDword(key, u"FSZoom", &value)) app.fullScreenZoom = std::clamp(value, kMinZoom, kMaxZoom);

    WCHAR docDir[kPathMax] = {};
    if (ReadText(key, u"DocDir", docDir, kPathMax)) TakeFolder(app.files.docDir, docDir);
    for (int i = 0; i < kRecentFileCount; ++i) ReadText(key, kRecentValueNames[i], app.files.recentFiles[i], kPathMax);

    std::u16string lists(kCustomListsTextMax + 1, u'\0');
    if (ReadText(key, u"CLst", lists.data(), lists.size())) ParseCustomLists(app.customLists, lists.c_str());

    BYTE bands[2 * kBandRestoreSize];
    DWORD type = 0, bandsSize = sizeof bands;
    const bool bandsRead = RegQueryValueExW(key, u"CommandBand", nullptr, &type, bands, &bandsSize) == ERROR_SUCCESS &&
                           bandsSize == sizeof bands;

    BYTE used[kUsedFunctionCount * 4];
    DWORD usedSize = sizeof used;
    if (RegQueryValueExW(key, u"UsedFn", nullptr, &type, used, &usedSize) == ERROR_SUCCESS && usedSize == sizeof used) {
        // Insert Function indexes the function table with these.
        for (int i = 0; i < kUsedFunctionCount; ++i) {
            int32_t id = le::ReadI32(used + ptrdiff_t{4} * i);
            app.usedFunctions[i] = IsWorksheetFunction(id) ? id : -1;
        }
    }
    RegCloseKey(key);
    if (bandsRead) app.calls.restoreBands(bands);
}

void SaveSettings(App& app) {
    BYTE bands[2 * kBandRestoreSize];
    const bool bandsKnown = app.calls.getBandsRestoreData(bands);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
        return;
    WriteDword(key, u"FmlBar", int32_t(app.formulaBar.shown));
    WriteDword(key, u"MoveEnter", app.moveEnter);
    WriteDword(key, u"DFSZoom", app.fullScreenZoomLimit);
    WriteDword(key, u"FSZoom", app.fullScreenZoom);
    if (bandsKnown) RegSetValueExW(key, u"CommandBand", 0, REG_BINARY, bands, sizeof bands);
    // A host folder's handheld name lasts only for the run that mapped it.
    WriteText(key, u"DocDir", device::LastingDocumentName(app.files.docDir).c_str());
    for (int i = 0; i < kRecentFileCount; ++i) WriteText(key, kRecentValueNames[i], app.files.recentFiles[i]);
    WriteText(key, u"CLst", CustomListsToText(app.customLists, kCustomListsTextMax).c_str());
    BYTE used[kUsedFunctionCount * 4];
    for (int i = 0; i < kUsedFunctionCount; ++i) le::WriteI32(used + ptrdiff_t{4} * i, app.usedFunctions[i]);
    RegSetValueExW(key, u"UsedFn", 0, REG_BINARY, used, sizeof used);
    RegCloseKey(key);
}
