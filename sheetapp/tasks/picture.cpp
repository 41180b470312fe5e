#include "sheetapp/tasks/picture.h"

#include <algorithm>
#include <string>

#include "engine/formula/evaluator.h"
#include "engine/formula/functable.h"
#include "engine/formula/functions/args.h"
#include "platform/base/numeric.h"
#include "platform/imaging/imgdecmp.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "sheetapp/window/bookwindow.h"
#include "sheetapp/res/ids.h"

namespace {

PictureWindow g_picture;
PictureWindow* g_current = &g_picture;

// Colour depths above this are asked for at 24 bits.
constexpr int kDeepestPicture = 24;

// Decodes the file into picture.bitmap, no larger than the window's client
// area; the bitmap stays null when the file cannot be opened or read.
void DecodePictureFile(PictureWindow& picture, const WCHAR* path) {
    RECT client{};
    GetClientRect(picture.window, &client);
    BYTE buffer[kPictureBufferBytes] = {};
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    HDC dc = GetDC(picture.window);
    ImageDecodeParams params{};
    params.size = sizeof params;
    params.buffer = buffer;
    params.bufferSize = kPictureBufferBytes;
    params.bytesInBuffer = 0;
    params.bitmapOut = &picture.bitmap;
    params.rendererOut = nullptr;
    params.bitDepth = std::clamp(GetDeviceCaps(dc, BITSPIXEL), 1, kDeepestPicture);
    params.userValue = reinterpret_cast<LPARAM>(file);
    params.dc = dc;
    params.scale = 100;
    params.maxWidth = client.right - client.left;
    params.maxHeight = client.bottom - client.top;
    params.readProc = ReadPictureData;
    params.progressProc = DecodeProgress;
    params.transparentColour = kKeepTransparency;
    // A picture that does not decode leaves the bitmap null, which is all
    // that tells.
    DecompressImageIndirect(&params);
    CloseHandle(file);
    ReleaseDC(picture.window, dc);
}

void PaintPicture(const PictureWindow& picture, HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (picture.memoryDC) {
        RECT client{};
        GetClientRect(hwnd, &client);
        // Centred; the bitmap's own size is copied, so the rest of the
        // window keeps its grey background.
        BitBlt(dc, (client.right - picture.width) / 2, (client.bottom - picture.height) / 2, picture.width,
               picture.height, picture.memoryDC, 0, 0, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

// The pop-up a window shows, kept in its user data from WM_NCCREATE on.
PictureWindow* PictureOf(HWND hwnd) { return reinterpret_cast<PictureWindow*>(GetWindowLongPtrW(hwnd, GWL_USERDATA)); }

LRESULT PictureMessage(PictureWindow& picture, HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_CREATE:
        case WM_DESTROY: return 0;
        case WM_PAINT: PaintPicture(picture, hwnd); return 0;
        case WM_LBUTTONDOWN: ClosePicture(picture); return 0;
        default: return DefWindowProcW(hwnd, msg, w, l);
    }
}

}  // namespace

PictureWindow& ThePictureWindow() { return g_picture; }
PictureWindow* CurrentPicture() { return g_current; }

void SetPictureWindow(PictureWindow* picture) {
    g_current = picture;
    if (!picture) return;
    picture->window = nullptr;
    picture->classRegistered = 0;
    picture->bitmap = nullptr;
    picture->memoryDC = nullptr;
    picture->width = picture->height = 0;
}

void InstallPicturePopup(BookWindow& book) {
    SetPictureWindow(&g_picture);
    g_picture.book = &book;
    SetTaskFunctionHandler(kFnShowPicture, ShowPicture);
}

void RemovePicturePopup() {
    SetTaskFunctionHandler(kFnShowPicture, nullptr);
    g_picture.book = nullptr;
}

int OpenPictureWindow(PictureWindow& picture, const WCHAR* path, DWORD milliseconds) {
    // Only one pop-up at a time: one left open would be lost with its bitmap.
    ClosePicture(picture);
    HINSTANCE instance = picture.book ? picture.book->hInstance : nullptr;
    if (!picture.classRegistered) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = PictureWndProc;
        wc.hInstance = instance;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
        wc.lpszClassName = kPictureWindowClass;
        picture.classRegistered = RegisterClassW(&wc) != 0;
    }
    picture.window = CreateWindowExW(0, kPictureWindowClass, u"Lumo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, &picture);
    if (!picture.window) return 1;
    DecodePictureFile(picture, path);
    picture.width = picture.height = 0;
    if (picture.bitmap) {
        BITMAP bm{};
        GetObjectW(picture.bitmap, sizeof bm, &bm);
        picture.width = bm.bmWidth;
        picture.height = bm.bmHeight;
        picture.memoryDC = CreateCompatibleDC(nullptr);
        if (picture.memoryDC) SelectObject(picture.memoryDC, picture.bitmap);
    }
    InvalidateRect(picture.window, nullptr, TRUE);
    if (milliseconds != kNoTimedClose) SetTimer(picture.window, kPictureTimer, milliseconds, PictureTimerProc);
    return 1;
}

BOOL PictureMessageLoop(PictureWindow& picture) {
    BookWindow* book = picture.book;
    HACCEL accelerators = book ? LoadAcceleratorsW(book->hInstance, MAKEINTRESOURCEW(IDA_MAIN)) : nullptr;
    MSG msg{};
    BOOL result = TRUE;
    while (picture.window) {
        result = GetMessageW(&msg, nullptr, 0, 0);
        if (result == 0 || result == -1) break;
        // A shortcut acts on the window the key was addressed to.
        if (accelerators && TranslateAcceleratorW(msg.hwnd, accelerators, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (result == 0) {
        // The program is ending: the picture goes, and the quit is left for
        // the loop further out, which would otherwise wait on.
        ClosePicture(picture);
        PostQuitMessage(int(msg.wParam));
    }
    return result;
}

void ClosePicture(PictureWindow& picture) {
    if (!picture.window) return;
    // Cleared before the window goes: its destruction activates the main
    // window, which closes the picture again.
    HWND window = picture.window;
    picture.window = nullptr;
    if (picture.memoryDC) DeleteDC(picture.memoryDC);
    picture.memoryDC = nullptr;
    if (picture.bitmap) DeleteObject(picture.bitmap);
    picture.bitmap = nullptr;
    DestroyWindow(window);
}

DWORD ReadPictureData(LPBYTE out, DWORD count, LPARAM userValue) {
    HANDLE file = reinterpret_cast<HANDLE>(userValue);
    if (file == INVALID_HANDLE_VALUE) return 0;
    DWORD read = 0;
    return ReadFile(file, out, count, &read, nullptr) ? read : 0;
}

DWORD DecodeProgress(DWORD percent, BOOL, LPARAM) { return percent; }

LRESULT PictureWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_NCCREATE)
        SetWindowLongPtrW(hwnd, GWL_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<const CREATESTRUCTW*>(l)->lpCreateParams));
    PictureWindow* picture = PictureOf(hwnd);
    return picture ? PictureMessage(*picture, hwnd, msg, w, l) : 0;
}

void PictureTimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    PictureWindow* picture = PictureOf(hwnd);
    if (id == kPictureTimer && picture) ClosePicture(*picture);
}

void ShowPicture() {
    double seconds = -1;
    if (EvalArgCount() > 1) EvalPopNumber(seconds);
    std::u16string path;
    {
        // A copy: the task's texts may change while the picture is shown.
        PoppedText text;
        path = text.View();
    }
    if (!EvalFlushError()) return;
    // A negative time, like none, waits for a tap; a time too long for the
    // timer is the longest it takes.
    const DWORD milliseconds = seconds < 0 ? kNoTimedClose : DWORD(ClampToI32(seconds * 1000));
    PictureWindow* picture = g_current ? g_current : &g_picture;
    OpenPictureWindow(*picture, path.c_str(), milliseconds);
    PictureMessageLoop(*picture);
    CellValue empty;
    EvalPushValue(empty);
}
