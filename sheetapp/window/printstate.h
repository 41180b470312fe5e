// The App's print state, a part of its own: what the Print and Page Setup
// commands keep for the run of the program (nothing of it is saved, except
// the header and footer texts, which live in the settings) and what the
// page being printed needs. The printing room (sheetapp/printing) works on it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/user/user.h"

struct PrintState {
    uint32_t pageSetupPage = 0;
    uint32_t pageOrder = 1;  // 1 down, then over; 0 over, then down
    bool printGridlines = false;
    RECT printBodyRect{};  // printer pixels
    RECT printMargins{};
    HDC printerDC = nullptr;
    int dpiX = 0, dpiY = 0;  // of the page being painted
    int pageWidth = 0, pageHeight = 0;
    int32_t pageFirstColumn = 0, pageFirstRow = 0;
    int32_t pagesAcross = 0, pagesDown = 0, pageCount = 0;
    // The page breaks CountPages found: the first body column of each page
    // across and the first body row of each page down.
    std::vector<int32_t> pageFirstColumns, pageFirstRows;
    // The margins the page setup dialog last returned, and their unit.
    static constexpr int kNoMargins = -111;
    RECT margins{};
    int marginUnit = kNoMargins;  // 1 thousandths of an inch, 0 hundredths of a millimetre
    bool aborted = false;
    HWND abortDialog = nullptr;  // the modeless "Printing" dialog
};
