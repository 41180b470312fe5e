// WM_PAINT's answer: BeginPaint draws the frame (border, caption, the
// window's scroll bars), erases the background when asked and gives a DC
// clipped to the area to paint; EndPaint shows what was drawn.
#pragma once
#include "platform/user/tree/tree.h"

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
