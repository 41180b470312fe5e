// The picture pop-up: a window of its own showing a picture file, centred on
// a light grey background, until a tap on it, its timer or the main window's
// activation closes it. The task function ShowPicture opens it and waits in
// its message loop, so the task goes on only once the picture is closed.
#pragma once
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

struct BookWindow;

// The one pop-up of the program. Its window keeps the PictureWindow in its
// user data, set at creation, for the window procedure and the timer.
struct PictureWindow {
    BookWindow* book = nullptr;    // whose module and shortcut keys it uses
    HWND window = nullptr;         // null while no picture is shown
    uint32_t classRegistered = 0;  // the window class is registered
    HBITMAP bitmap = nullptr;      // the decoded picture; null when none
    HDC memoryDC = nullptr;        // holds the bitmap for painting
    int32_t width = 0;             // of the bitmap, in pixels
    int32_t height = 0;
};

constexpr const char16_t* kPictureWindowClass = u"LumoPicWnd";
constexpr UINT_PTR kPictureTimer = 8194;
// OpenPictureWindow's milliseconds: no timed closing.
constexpr DWORD kNoTimedClose = 0xFFFFFFFF;
// The decoder's read buffer.
constexpr DWORD kPictureBufferBytes = 16384;

// The program-wide instance, and the current picture the window procedure
// and the timer work on.
PictureWindow& ThePictureWindow();
PictureWindow* CurrentPicture();
// Makes picture the current one, with no window, no class registered and no
// bitmap (program start); the book window it serves stays.
void SetPictureWindow(PictureWindow* picture);
// At program start: the current picture, serving the book window, and
// ShowPicture's handler; at its end the handler and the book window go again.
void InstallPicturePopup(BookWindow& book);
void RemovePicturePopup();

// Opens the pop-up on the file (a previous one is closed first) and returns
// 1; with milliseconds other than kNoTimedClose it closes itself after that
// time. A file that cannot be opened or decoded shows the background only.
int OpenPictureWindow(PictureWindow& picture, const WCHAR* path, DWORD milliseconds);
// Handles the thread's messages, with the main window's shortcut keys, until
// the pop-up is closed. A quit that arrives meanwhile closes the pop-up and
// is posted again for the loop that waits further out. Returns the last
// result of GetMessageW.
BOOL PictureMessageLoop(PictureWindow& picture);
// Closes the pop-up and frees the bitmap; nothing when none is open.
void ClosePicture(PictureWindow& picture);

// The decoder's callbacks. ReadPictureData reads from the file handle in
// userValue (INVALID_HANDLE_VALUE gives 0); DecodeProgress ignores progress.
DWORD ReadPictureData(LPBYTE out, DWORD count, LPARAM userValue);
DWORD DecodeProgress(DWORD percent, BOOL complete, LPARAM userValue);

LRESULT PictureWndProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
void PictureTimerProc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);

// The task function ShowPicture(pictureFile [, time]): shows the picture and
// waits until it is closed, at the latest after time seconds (none or a
// negative time: until it is tapped). Pushes the empty value.
void ShowPicture();
