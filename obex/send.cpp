// Sending a file: the user picks it, it goes to the bound device as one PUT
// named after the file, in 5000-byte pieces with a percentage line after
// each. The local file is opened before anything is sent, and an object
// whose body could not be read or written whole is aborted, so the peer never
// keeps a cut-off file under the real name.
#include "obex/app.h"
#include "obex/beamery_ids.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/user/commdlg.h"

namespace beamery {
namespace {

constexpr DWORD kPieceBytes = 5000;
constexpr char16_t kSendEnded[] = u"        Отправка завершен";

bool ChooseLocalFile(HINSTANCE instance, HWND owner, WCHAR* path, WCHAR* title) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = instance;
    ofn.lpstrFilter = u"Все файлы (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    return GetOpenFileNameW(&ofn) != FALSE;
}

void ShowFailure(const std::u16string& path) { MessageBoxW(nullptr, path.c_str(), kErrorCaption, MB_OK); }

// Writes the file's body into the stream and logs each piece; false (the
// object to be aborted) when a read or a write failed.
bool SendBody(HWND window, HANDLE file, IStream* stream) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    const uint64_t size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    uint64_t sent = 0;
    UpdateWindow(window);
    static BYTE buffer[kPieceBytes];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer, kPieceBytes, &read, nullptr)) return false;
        ULONG written = 0;
        if (FAILED(stream->Write(buffer, read, &written)) || written != read) return false;
        sent += written;
        LogLine(window, IDC_LOG, PercentLine(sent, size));
        if (read != kPieceBytes) return true;
    }
}

}  // namespace

HRESULT PutLocalFile(HWND window) {
    App& app = TheApp();
    if (!app.device) return E_FAIL;
    WCHAR path[MAX_PATH] = {};
    WCHAR title[MAX_PATH] = {};
    if (!ChooseLocalFile(app.instance, app.main ? app.main : app.current, path, title)) return E_ABORT;

    HRESULT result = E_FAIL;
    IHeaderCollection* headers = nullptr;
    IStream* stream = nullptr;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE ||
        FAILED(CoCreateInstance(CLSID_HeaderCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHeaderCollection,
                                reinterpret_cast<void**>(&headers))) ||
        FAILED(headers->AddName(ObjectName(path).c_str())) || FAILED(app.device->Put(headers, &stream))) {
        ShowFailure(path);
    } else if (!SendBody(window, file, stream)) {
        app.device->Abort(headers);
        ShowFailure(path);
    } else if (FAILED(stream->Commit(STGC_DEFAULT))) {
        ShowFailure(path);
    } else {
        result = S_OK;
    }
    if (stream) stream->Release();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (headers) headers->Release();
    LogLine(window, IDC_LOG, kSendEnded);
    UpdateWindow(window);
    return result;
}

}  // namespace beamery
