// Sending a file: the user picks it, it goes to the bound device as one PUT
// named after the file, in 5000-byte pieces with a percentage line after
// each. The local file is opened before anything is sent, and an object
// whose body could not be read or written whole is aborted, so the peer never
// keeps a cut-off file under the real name.
#include "obex/send.h"

#include <cassert>
#include <functional>
#include <vector>

#include "obex/beamery_ids.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/user/commdlg.h"

namespace beamery {
namespace {

constexpr DWORD kPieceBytes = 5000;

bool ChooseLocalFile(HINSTANCE instance, HWND owner, WCHAR* path, WCHAR* title) {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = instance;
    const std::u16string filter = Text(IDS_ALL_FILES_FILTER);
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = MAX_PATH;
    return GetOpenFileNameW(&ofn) != FALSE;
}

// Writes the file's body into the stream, a percentage line after each
// piece; false (the object to be aborted) when a read or a write failed.
bool SendBody(HANDLE file, IStream* stream, const std::function<void(const std::u16string&)>& log) {
    assert(file != INVALID_HANDLE_VALUE && stream);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return false;
    const uint64_t size = (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    uint64_t sent = 0;
    std::vector<BYTE> buffer(kPieceBytes);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, buffer.data(), kPieceBytes, &read, nullptr)) return false;
        ULONG written = 0;
        if (FAILED(stream->Write(buffer.data(), read, &written)) || written != read) return false;
        sent += written;
        log(PercentLine(sent, size));
        if (read != kPieceBytes) return true;
    }
}

}  // namespace

SendOutcome SendLocalFile(IObexDevice* device, const std::u16string& path,
                          const std::function<void(const std::u16string&)>& log) {
    // Opened first: a file that cannot be read never starts an object.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return SendOutcome::kNotOpened;
    SendOutcome outcome = SendOutcome::kSent;
    IHeaderCollection* headers = nullptr;
    IStream* stream = nullptr;
    if (FAILED(CoCreateInstance(CLSID_HeaderCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHeaderCollection,
                                reinterpret_cast<void**>(&headers))) ||
        FAILED(headers->AddName(ObjectName(path).c_str())) || FAILED(device->Put(headers, &stream))) {
        outcome = SendOutcome::kNotStarted;
    } else if (!SendBody(file, stream, log)) {
        device->Abort(headers);  // the peer keeps nothing of a cut-off body
        outcome = SendOutcome::kAborted;
    } else if (FAILED(stream->Commit(STGC_DEFAULT))) {
        outcome = SendOutcome::kNotStored;
    }
    if (stream) stream->Release();
    if (headers) headers->Release();
    CloseHandle(file);
    return outcome;
}

HRESULT PutLocalFile(HWND window) {
    App& app = TheApp();
    if (!app.device) return E_FAIL;
    WCHAR path[MAX_PATH] = {};
    WCHAR title[MAX_PATH] = {};
    if (!ChooseLocalFile(app.instance, app.main ? app.main : app.current, path, title)) return E_ABORT;
    UpdateWindow(window);
    const SendOutcome outcome =
        SendLocalFile(app.device, path, [window](const std::u16string& line) { LogLine(window, IDC_LOG, line); });
    if (outcome != SendOutcome::kSent) MessageBoxW(nullptr, path, Text(IDS_ERROR_CAPTION).c_str(), MB_OK);
    LogLine(window, IDC_LOG, Text(IDS_SEND_ENDED).c_str());
    UpdateWindow(window);
    return outcome == SendOutcome::kSent ? S_OK : E_FAIL;
}

}  // namespace beamery
